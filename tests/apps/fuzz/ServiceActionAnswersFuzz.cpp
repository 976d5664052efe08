// Fuzz entry of the information service's action and grade answers as the
// publishing dialog and the grade wizard take them: the action answer's
// lines and payload list into the rank, department and service tables, and
// the grade answer's frame into its business answer. The first input byte
// picks the reader; the rest is the packet as it arrived.

#include <cstddef>
#include <cstdint>
#include <map>

#include "info/InfoServiceRequest.h"
#include "info/ServiceGradeTables.h"
#include "info/views/ZiXunUserGrade.h"
#include "tests/support/FuzzCheck.h"

namespace {

void ActionAnswer(const uint8_t* data, size_t size)
{
    CStringArray lines;
    if (!ReadActionAnswer(data, static_cast<int>(size), lines))
        return;
    FUZZ_CHECK(lines.GetSize() >= 4);
    CString action;
    CStringArray names, values;
    ParseActionList(lines[3], action, names, values);
    FUZZ_CHECK(names.GetSize() == values.GetSize());

    CMapIntToTextItem ranks, departments, categories, services;
    TextGrid gridA, gridB;
    std::map<int32_t, int32_t> serviceCategory;
    if (FillRankTables(ranks, names, values, gridA, gridB)) {
        for (const auto& row : gridA)
            FUZZ_CHECK(row.size() == gridA.front().size());
    }
    FillDepartmentCombo(departments, names, values, nullptr, false);
    FUZZ_CHECK(departments.GetCount() <= names.GetSize());
    FillServiceTables(categories, services, serviceCategory, names, values);
    for (const auto& [service, category] : serviceCategory)
        FUZZ_CHECK(services.Find(service) != nullptr);
}

void GradeAnswer(const uint8_t* data, size_t size)
{
    GradeAnswerFrame frame;
    if (!ReadGradeAnswerFrame(data, static_cast<int>(size), frame) || frame.code < 0)
        return;
    FUZZ_CHECK(frame.body && frame.bodyLength >= kServiceBodyHeadSize);
    FUZZ_CHECK(frame.body + frame.bodyLength <= data + size);
    GradeTableRequest table;
    GradeServicesRequest services;
    GradeApplicationRequest application;
    HighestGradeRequest highest;
    InfoServiceRequest* answer = frame.function == 20012   ? static_cast<InfoServiceRequest*>(&table)
                                 : frame.function == 20037 ? static_cast<InfoServiceRequest*>(&services)
                                 : frame.function == 20030 ? static_cast<InfoServiceRequest*>(&application)
                                                           : static_cast<InfoServiceRequest*>(&highest);
    if (!answer->ParseAnswer(frame.body, frame.bodyLength))
        return;
    for (int row = 0; row < answer->GetRowCount(); ++row)
        for (int column = 0; column < answer->GetColumnCount(); ++column)
            (void)answer->GetCell(row, column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    if (data[0] & 1)
        GradeAnswer(data + 1, size - 1);
    else
        ActionAnswer(data + 1, size - 1);
    return 0;
}
