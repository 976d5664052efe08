#pragma once
// The loopback server's information service: it answers the grade requests
// of the text-table service (0x0C0A) as a broker's service does, framed with
// the service's check word: the grade table (20012), the services each
// grade opens (20037), the highest grade the user may apply for (20111) and
// the application (20030, granted), the columns (20054) and appointment
// offers (20105), and accepts appointments (20100) and feedback (20098).
// Other functions get no answer.

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

constexpr uint16_t PKT_SERVICE_TABLE = 0x0C0A;

// The function number of a 0x0C0A request, 0 when it carries no whole body.
int ServiceRequestFunction(const uint8_t* request, int length);
// The request's text after its body head, in UTF-8 with every control byte
// shown as "|", for a test to read what was asked; a business action's
// "Action=name"; empty without either.
std::string ServiceRequestText(const uint8_t* request, int length);
// The answer packet to a 0x0C0A request (owner key echoed), empty for a
// function the server does not serve; the action getservicedetail is
// answered with the demo broker's columns.
std::vector<uint8_t> AnswerServiceRequest(const uint8_t* request, int length);

}  // namespace loopback
