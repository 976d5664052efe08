#include "apps/datagen/TopPage.h"

#include <string_view>

#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"

namespace {

// Each link is a tool-bar command: "<any>&工具条&<number>".
constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>top</title>
<style>
html, body { margin: 0; height: 55px; overflow: hidden; }
body { background: linear-gradient(#1d3557, #0b1a2e); font: 13px sans-serif; color: #e0e6ee;
       display: flex; align-items: center; white-space: nowrap; }
.name { color: #f4c430; font-weight: bold; font-size: 16px; padding: 0 18px 0 12px; }
a { color: #e0e6ee; text-decoration: none; display: inline-block; margin: 0 2px; padding: 6px 10px;
    border: 1px solid #3d5a80; border-radius: 3px; background: #24406a; }
a:hover { background: #3d5a80; color: #ffffff; }
.group { margin-right: 14px; }
</style></head>
<body>
<span class="name">Tidemark 行情</span>
<span class="group">
<a id="day" href="top&工具条&3025">日线</a><a href="top&工具条&3034">周线</a><a href="top&工具条&3035">月线</a><a href="top&工具条&3029">5分钟</a><a href="top&工具条&3026">前复权</a>
</span>
<span class="group">
<a href="top&工具条&3004">多股同列</a><a href="top&工具条&3005">多周期</a><a href="top&工具条&3027">画线</a>
</span>
<span class="group">
<a href="top&工具条&3016">条件选股</a><a href="top&工具条&3017">一键选股</a><a id="formulas" href="top&工具条&3015">公式管理</a><a id="data" href="top&工具条&3021">数据维护</a>
</span>
<span class="group"><a href="top&工具条&3012">返回</a></span>
</body></html>
)";

}  // namespace

bool WriteTopPage(std::string* error)
{
    const CString face = GetFaceFolder(1);
    const CString path = face + "top.htm";
    if (::GetFileAttributesA(path.GetString()) != INVALID_FILE_ATTRIBUTES)
        return true;
    ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
    ::CreateDirectoryA(face.GetString(), nullptr);
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        if (error)
            *error = std::string("cannot create ") + path.GetString();
        return false;
    }
    file.Write(kPage.data(), static_cast<UINT>(kPage.size()));
    file.Close();
    return true;
}
