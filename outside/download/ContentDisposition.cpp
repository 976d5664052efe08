/*
 * Searches raw header text for a proposed name and judges names by their characters alone.
 */
#include "outside/download/ContentDisposition.h"

#include <cctype>

std::string ProposedFileName(const char* headers, size_t size)
{
    if (!headers || size == 0)
        return {};
    // The lowercase copy serves the search; its offsets also fit headers, from which the name is
    // cut with its case kept.
    std::string text(headers, size);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t header = text.find("content-disposition:");
    if (header == std::string::npos)
        return {};
    const size_t key = text.find("filename=", header);
    const size_t end = text.find("\r\n", header);
    // A match past this line's end belongs to a later header.
    if (key == std::string::npos || (end != std::string::npos && key > end))
        return {};
    std::string name(headers + key + 9, headers + (end == std::string::npos ? size : end));
    if (!name.empty() && name.front() == '"')
        name.erase(0, 1);
    // With the opening quote gone, A.txt"; size=3 becomes A.txt.
    if (const size_t quote = name.find('"'); quote != std::string::npos)
        name.erase(quote);
    return name;
}

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Two adjacent dots are refused anywhere, so a..b fails too.
    return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}
