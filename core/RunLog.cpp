#include "core/RunLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/base/Time.h"

CString GetRunLogPath()
{
    // Never destroyed: a worker thread still finishing its packet at exit
    // (the market worker's exit handler waits for it) may log after the
    // statics made after its handler's registration are gone.
    static const CString* const path = new CString(GetFolderPath(FOLDER_SETTING) + "runlog.dat");
    return *path;
}

CString FormatErrorLine(const char* module, const char* file, int line, const char* description)
{
    CString text;
    text.Format("模块：%s  文件：%s 行：%d \r\n\t\t\t描述：%s", module, file, line, description);
    return text;
}

void WriteErrorLog(const char* module, const char* file, int line, const char* description)
{
    WriteRunLog(FormatErrorLine(module, file, line, description));
}

void WriteRunLog(const char* text)
{
    // The line is formatted in the call's own storage and written with one
    // append, so lines of concurrent writers never mix.
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString line;
    line.Format("%04d-%02d-%02d %02d:%02d:%02d\t%s\r\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond, text ? text : "");

    std::string native = ToNativePath(GetRunLogPath().str());
    int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // The size check and the truncation must not fall between another
    // writer's check and write, or a fresh line would be cut away.
    ::flock(fd, LOCK_EX);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > RUN_LOG_MAX_BYTES)
        (void)::ftruncate(fd, 0);
    const std::string& bytes = line.str();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}
