/*
 * Implements a built-in function of the formula language as a value: it calls the native routine
 * behind it and supplies its help, syntax and insert texts. The texts come from a help file whose
 * section is the function's name; for a function MA the key MA holds the syntax, MA0 the help and
 * MA1 the text to insert. Help and syntax are read on first use and kept in the object, and Search
 * draws on both through their getters.
 */
#include "formula/engine/FunExpresion.h"

#include "core/FolderTable.h"
#include "formula/engine/ExprResult.h"
#include "platform/base/Profile.h"

IMPLEMENT_DYNCREATE(CFunExpresion, CValue)

namespace {

// Both ends belong to the range. An id in a gap between ranges, such as 222, gets category 0 from
// CategoryOf.
struct CategoryRange {
    uint16_t first;
    uint16_t last;
    int32_t category;
};

// Tested in this order; the first range holding the id wins.
constexpr CategoryRange kCategories[] = {
    {203, 221, 1}, {224, 232, 2}, {235, 263, 3}, {266, 279, 4},  {282, 295, 5},   {298, 311, 6},  {314, 324, 7},
    {327, 345, 8}, {348, 356, 9}, {359, 397, 10}, {102, 200, 12}, {400, 433, 13}, {436, 464, 11},
};

// Reads key of section from the help file; values up to 1023 characters.
CString ReadHelp(const CString& section, const CString& key)
{
    char buffer[1024] = {};
    const CString path = FunctionHelpFilePath();
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, path);
    return CString(buffer);
}

}  // namespace

CString FunctionHelpFilePath()
{
    return GetFolderPath(FOLDER_SETTING) + "FunctionHelp.cfg";
}

int32_t CFunExpresion::CategoryOf(uint16_t id)
{
    for (const auto& range : kCategories) {
        if (id >= range.first && id <= range.last)
            return range.category;
    }
    return 0;
}

CFunExpresion::CFunExpresion(uint16_t id, const CString& name, int16_t argc, BuiltinRoutine routine)
    : m_id(id), m_category(CategoryOf(id)), m_argc(argc), m_routine(routine)
{
    m_flags |= kValueIsFunction;
    // An empty name leaves m_name as the base class set it.
    if (!name.IsEmpty())
        m_name = name;
}

int CFunExpresion::Call(CExpression* formula, CalcArgList* args, ExprResult* result, double* out)
{
    // Without a routine the call returns 0 and leaves out untouched.
    if (!m_routine)
        return 0;
    // Stays -1 when the routine does not set a status.
    int32_t status = -1;
    CalcValue value = m_routine(formula, args, result, &status);
    if (out)
        *out = value.value;
    // The number is copied to out first, because the value is given up here.
    value.Release();
    return status;
}

void CFunExpresion::LoadHelpText()
{
    const CString name = GetName();
    m_helpText = ReadHelp(name, name + "0");
}

CString CFunExpresion::GetHelpText()
{
    // An empty help text is read again on each call, while GetSyntaxText keeps its first result
    // even when that is empty.
    if (!m_helpText || m_helpText->IsEmpty())
        LoadHelpText();
    return m_helpText.value_or(CString());
}

CString CFunExpresion::GetSyntaxText()
{
    if (!m_syntaxText) {
        const CString name = GetName();
        m_syntaxText = ReadHelp(name, name);
    }
    return *m_syntaxText;
}

// Uses the help file's insert text when there is one, else builds a call with room for the
// arguments. MA with three arguments gives "MA( , , )" and returns 2 + 2 = 4, the offset just past
// "( ". With no arguments the bare name is used.
int CFunExpresion::GetInsertText(CString* out)
{
    if (!out)
        return 0;
    const CString name = GetName();
    *out = name;
    if (name.IsEmpty())
        return 0;
    const CString insert = ReadHelp(name, name + "1");
    if (!insert.IsEmpty()) {
        *out = insert;
        return name.GetLength() + 1;
    }
    if (m_argc <= 0)
        return name.GetLength() + 1;
    *out += "( ";
    if (m_argc < 2) {
        *out += " )";
    } else {
        for (int i = 0; i < m_argc - 1; ++i)
            *out += ", ";
        *out += ")";
    }
    return name.GetLength() + 2;
}

// A null text leaves the name as it is, and the result is 0 either way.
int CFunExpresion::SetName(const CString* text)
{
    if (text)
        m_name = *text;
    return 0;
}

// The text must already be upper case, since only the searched fields are converted. The full name
// bit searches the syntax text and the description bit the help text.
int CFunExpresion::Search(const CString& text, CString* out, uint32_t fields)
{
    CString result;
    bool found = false;
    if (fields & kSearchName) {
        CString upper = GetName();
        upper.MakeUpper();
        if (upper.Find(text) >= 0) {
            found = true;
            // A hit in the name also collects syntax and help, joined by "-"; a hit in a later
            // field gives that field alone.
            result = upper;
            const CString syntax = GetSyntaxText();
            if (!syntax.IsEmpty())
                result += "-" + syntax;
            const CString help = GetHelpText();
            if (!help.IsEmpty())
                result += "-" + help;
        }
    }
    if (fields & kSearchFullName) {
        CString syntax = GetSyntaxText();
        syntax.MakeUpper();
        if (!found && syntax.Find(text) >= 0) {
            found = true;
            result += syntax;
        }
    }
    if (fields & kSearchDescription) {
        CString help = GetHelpText();
        help.MakeUpper();
        if (!found && help.Find(text) >= 0) {
            found = true;
            result += help;
        }
    }
    // Without a hit out is set to an empty text, so an earlier content does not survive.
    if (out)
        *out = result;
    return found ? 1 : 0;
}
