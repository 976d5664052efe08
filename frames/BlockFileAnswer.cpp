/*
 * Turns a received answer into a block file on disk: the minimum size, the name and the stated
 * length are checked in that order, and only then are the file bytes written.
 */
#include "frames/BlockFileAnswer.h"

#include <cstring>

#include "comm/local/InfoServiceParts.h"
#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"

namespace {

bool Refuse(const char* reason)
{
    CString text;
    text.Format("拒绝板块文件应答: %s", reason);
    WriteErrorLog(MODULE_PROGRAM, "BlockFileAnswer", __LINE__, text);
    return false;
}

} // namespace

bool SaveBlockFileAnswer(const uint8_t* answer, int length, CString* blockName)
{
    if (!answer || length < BLOCK_ANSWER_DATA_OFFSET)
        return Refuse("truncated");
    const char* text = reinterpret_cast<const char*>(answer + BLOCK_ANSWER_NAME_OFFSET);
    // The name may fill all 32 bytes without a terminator, so the scan is bounded by the field.
    CString name(std::string(text, strnlen(text, BLOCK_ANSWER_NAME_SIZE)).c_str());
    name.Trim();
    if (!IsPlainFileName(name))
        return Refuse("bad block name");
    int32_t size;
    std::memcpy(&size, answer + BLOCK_ANSWER_LENGTH_OFFSET, sizeof size);
    // The subtraction cannot go negative, since length is at least 52 here; an answer of 60 bytes
    // allows a size up to 8.
    if (size < 0 || size > length - BLOCK_ANSWER_DATA_OFFSET)
        return Refuse("bad length");

    const CString path = GetBlockFilePath(name);
    // A block file is replaced only once the new one is written whole.
    if (!ReplaceFileContent(path.GetString(), answer + BLOCK_ANSWER_DATA_OFFSET, static_cast<size_t>(size)))
        return Refuse("cannot write the file");
    if (blockName)
        *blockName = name;
    return true;
}
