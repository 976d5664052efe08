/*
 * Reads stock codes out of a text file, adds the ones the market tables know to a block, and fills
 * indicator menus from an ini file. For an import, the dialog yields a path, the text is parsed
 * into codes, each code is looked up, and the codes of the stock records found go to the public
 * data object. The block to import into comes from an installable finder, with a fixed default
 * behind it.
 */
#include "frames/BlockImport.h"

#include <utility>

#include <algorithm>
#include <cctype>
#include <string>

#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/HostLinks.h"
#include "draw/base/PublicData.h"
#include "frames/FrameCommandActions.h"
#include "platform/base/File.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "controls/PymFileDialogBase.h"

namespace {

constexpr const char* kImportFailed = "导入板块失败, 请重试!";

// The pieces are views into text, which must outlive them. An empty text gives one empty piece.
// The separator must not be empty, or the loop would never advance.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.push_back(text);
    return pieces;
}

// Stops at the first character that is not a digit, so "4353" gives 0x1101 and a text without
// leading digits gives 0.
uint16_t LeadingNumber(std::string_view text)
{
    unsigned long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 0xFFFFFFFFul)
            break;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

std::vector<StockCode> ParseBlockText(std::string_view text)
{
    std::vector<StockCode> codes;
    for (std::string_view line : Split(text, "\r\n")) {
        // Two blanks in a row make an empty second piece, so "4353  600000" is skipped while "4353
        // 600000" is kept.
        const std::vector<std::string_view> pieces = Split(line, " ");
        if (pieces.size() < 2 || pieces[1].empty())
            continue;
        // Starts zeroed, so a code shorter than six characters has zeros behind it.
        StockCode code{};
        code.m_wMarket = LeadingNumber(pieces[0]);
        const std::string_view digits = pieces[1].substr(0, 6);
        std::copy(digits.begin(), digits.end(), code.m_szCode);
        codes.push_back(code);
    }
    return codes;
}

BOOL ImportBlockTextFile(const CString& path, const CString& block)
{
    CFile file;
    // Only read: a file the user may not write is imported all the same.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
        ShowFrameMessageBox(nullptr, kImportFailed, "提示", MB_OK);
        return FALSE;
    }
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    if (text.empty())
        return TRUE;
    // Cut to the bytes really read, so that no filler zeros reach the parser.
    text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    file.Close();

    std::vector<StockCode> codes;
    for (const StockCode& code : ParseBlockText(text))
        if (CStockInfo* stock = FindStockOrDefault(&code, FALSE))
            codes.push_back(stock->m_code);
    // What the block held stays, unknown codes included.
    return codes.empty() || GetPublicData()->AddBlockCodes(block, codes, true) > 0;
}

namespace {

ImportTargetFinder& TargetFinder()
{
    static ImportTargetFinder finder;
    return finder;
}

}  // namespace

void SetImportTargetFinder(ImportTargetFinder finder) { TargetFinder() = std::move(finder); }

CString ImportTargetBlock(CQKBaseView* page)
{
    // A missing page, no installed finder and an empty answer all lead to the default block.
    const CString named = page && TargetFinder() ? TargetFinder()(page) : CString();
    return named.IsEmpty() ? CString("自选股") : named;
}

void ImportBlockFromText(const CString& block)
{
    CPymFileDialogBase dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt||",
                              nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    ImportBlockTextFile(dialog.GetPathName(), block);
}

BOOL FillTechListMenu(CMenu* popup, UINT buttonId)
{
    if (!popup)
        return FALSE;
    const char* section = buttonId == 28775 ? "趋势指标" : buttonId == 28776 ? "摆动指标" : "量仓指标";
    const CString file = GetFolderPath(FOLDER_SETTING) + "TechList.ini";
    CStringArray keys;
    // A section without keys still counts as success and leaves the popup as it was.
    if (!CPublicData::ReadIniKeys(section, keys, file))
        return TRUE;
    // Counts only appended entries: if the first key's value is empty, the second key gets id 1.
    UINT id = 1;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        const CString value = ReadIniStringOr(section, keys[i], "", file);
        if (!value.IsEmpty())
            popup->AppendMenu(MF_STRING, id++, keys[i] + "\t" + value);
    }
    return TRUE;
}
