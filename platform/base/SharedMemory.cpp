#include "platform/base/SharedMemory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/base/DataRoot.h"

// How the last user is found across processes: every process that has a block
// open holds a shared flock on its own descriptor of it; the kernel drops the
// lock when the process ends, crashed or not. Opening and closing run under an
// exclusive lock on a guard object, so "can I lock it exclusively?" answers
// "is anybody else using it?" without races.

namespace tidemark {

namespace {

constexpr uint64_t kViewAlignment = 64 * 1024;

uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex64(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string UserPrefix() { return "/tidemark-" + std::to_string(::getuid()); }

int RetryOnInterrupt(int (*call)(int, int), int fd, int operation)
{
    int rc;
    do
        rc = call(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Serialises opening and closing of named blocks among all processes of the
// user. A fresh descriptor per use also keeps threads of one process apart.
class GuardLock {
public:
    GuardLock()
    {
        std::string name = UserPrefix() + ".guard";
        m_fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && RetryOnInterrupt(::flock, m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~GuardLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// One opening of a block by this process. Mapping handles and views share it;
// the last of them to go closes it.
class Section {
public:
    Section(int fd, uint64_t size, std::string shmName)
        : m_fd(fd), m_size(size), m_shmName(std::move(shmName)), m_process(::getpid())
    {
    }
    ~Section() { Release(); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    int Fd() const { return m_fd; }
    uint64_t Size() const { return m_size; }
    bool IsNamed() const { return !m_shmName.empty(); }

    // Closes this process's opening; removes the name when nobody else uses it.
    void Release()
    {
        std::lock_guard guard(m_releaseLock);
        if (m_fd < 0)
            return;
        // A forked child shares its parent's descriptor (and lock): only the
        // process that opened the block may decide about it.
        if (IsNamed() && ::getpid() == m_process) {
            GuardLock guardLock;
            if (guardLock.Held() && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && NameStillRefersToUs())
                ::shm_unlink(m_shmName.c_str());
        }
        ::close(m_fd);
        m_fd = -1;
    }

private:
    bool NameStillRefersToUs() const
    {
        int other = ::shm_open(m_shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (other < 0)
            return false;
        struct stat mine {}, theirs {};
        bool same = ::fstat(m_fd, &mine) == 0 && ::fstat(other, &theirs) == 0 && mine.st_ino == theirs.st_ino &&
                    mine.st_dev == theirs.st_dev;
        ::close(other);
        return same;
    }

    std::mutex m_releaseLock;
    int m_fd;
    uint64_t m_size;
    std::string m_shmName;
    pid_t m_process;
};

// Named sections alive in this process, released at exit as Windows closes a
// process's handles, so an orderly exit leaves nothing behind.
class LiveSections {
public:
    void Add(Section* section)
    {
        std::lock_guard guard(m_lock);
        m_sections.insert(section);
    }
    void Remove(Section* section)
    {
        std::lock_guard guard(m_lock);
        m_sections.erase(section);
    }
    void ReleaseAll()
    {
        std::lock_guard guard(m_lock);
        for (Section* section : m_sections)
            section->Release();
    }

private:
    std::mutex m_lock;
    std::set<Section*> m_sections;
};

LiveSections& Live()
{
    static auto* live = new LiveSections;
    return *live;
}

struct ReleaseAtExit {
    ~ReleaseAtExit() { Live().ReleaseAll(); }
} g_releaseAtExit;

std::shared_ptr<Section> MakeShared(int fd, uint64_t size, std::string shmName)
{
    bool named = !shmName.empty();
    auto* section = new Section(fd, size, std::move(shmName));
    if (!named)
        return std::shared_ptr<Section>(section);
    Live().Add(section);
    return std::shared_ptr<Section>(section, [](Section* s) {
        Live().Remove(s);
        delete s;
    });
}

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::shared_ptr<Section> NewPrivateSection(uint64_t size, DWORD& error)
{
    int fd = ::memfd_create("tidemark-memory", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return MakeShared(fd, size, {});
}

// Opens (and with create, makes) the named block. existed tells whether
// another process had it open.
std::shared_ptr<Section> OpenNamedSection(const std::string& shmName, bool create, uint64_t size, bool& existed,
                                          DWORD& error)
{
    GuardLock guard;
    if (!guard.Held()) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    auto fail = [&](DWORD code) {
        ::close(fd);
        error = code;
        return nullptr;
    };

    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody holds it: it was just made, or was left by processes that ended.
        if (!create) {
            ::shm_unlink(shmName.c_str());
            return fail(ERROR_FILE_NOT_FOUND);
        }
        if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::shm_unlink(shmName.c_str());
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        existed = false;
    } else if (errno == EWOULDBLOCK) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return fail(ERROR_ACCESS_DENIED);
        size = static_cast<uint64_t>(info.st_size);
        existed = true;
    } else {
        return fail(ErrorFromErrno(errno));
    }
    // Downgrading is not atomic, but every other taker waits for the guard.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return fail(ERROR_ACCESS_DENIED);
    return MakeShared(fd, size, shmName);
}

// A handle to a block, with the rights it was opened with.
class MappingObject : public kernel::KernelObject {
public:
    MappingObject(std::shared_ptr<Section> section, bool writable) : section(std::move(section)), writable(writable)
    {
    }
    const std::shared_ptr<Section> section;
    const bool writable;
};

struct View {
    std::shared_ptr<Section> section;
    size_t length;
};

class ViewTable {
public:
    void Add(void* base, View view)
    {
        std::lock_guard guard(m_lock);
        m_views.emplace(base, std::move(view));
    }
    // Takes the view out; the caller unmaps it.
    std::optional<View> Take(const void* base)
    {
        std::lock_guard guard(m_lock);
        auto it = m_views.find(base);
        if (it == m_views.end())
            return std::nullopt;
        View view = std::move(it->second);
        m_views.erase(it);
        return view;
    }

private:
    std::mutex m_lock;
    std::map<const void*, View> m_views;
};

ViewTable& Views()
{
    static auto* views = new ViewTable;
    return *views;
}

HANDLE InsertMapping(std::shared_ptr<Section> section, bool writable)
{
    HANDLE handle = kernel::InsertObject(std::make_shared<MappingObject>(std::move(section), writable));
    if (!handle)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

} // namespace

std::string SharedMemoryObjectName(std::string_view name)
{
    // Windows' session prefixes name the same blocks here.
    for (std::string_view prefix : {"Global\\", "Local\\"}) {
        if (name.starts_with(prefix))
            name.remove_prefix(prefix.size());
    }
    std::string encoded;
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '.' || c == '-';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    // Keep within the file-name limit; the hash keeps long names apart.
    constexpr size_t kMaxEncoded = 160;
    if (encoded.size() > kMaxEncoded)
        encoded = encoded.substr(0, kMaxEncoded) + "~" + Hex64(Fnv1a(name));
    return UserPrefix() + "-" + Hex64(Fnv1a(DataRoot())) + "-" + encoded;
}

} // namespace tidemark

using namespace tidemark;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DWORD pageAccess = protect & 0xFF;
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if ((pageAccess != PAGE_READONLY && pageAccess != PAGE_READWRITE) || size == 0 ||
        size > static_cast<uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool writable = pageAccess == PAGE_READWRITE;
    DWORD error = ERROR_SUCCESS;
    if (!name || !*name) {
        auto section = NewPrivateSection(size, error);
        if (!section) {
            SetLastError(error);
            return nullptr;
        }
        HANDLE handle = InsertMapping(std::move(section), writable);
        if (handle)
            SetLastError(ERROR_SUCCESS);
        return handle;
    }
    bool existed = false;
    auto section = OpenNamedSection(SharedMemoryObjectName(name), true, size, existed, error);
    if (!section) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = InsertMapping(std::move(section), writable);
    if (handle)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto section = OpenNamedSection(SharedMemoryObjectName(name), false, 0, existed, error);
    if (!section) {
        SetLastError(error);
        return nullptr;
    }
    return InsertMapping(std::move(section), (desiredAccess & FILE_MAP_WRITE) != 0);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    auto object = kernel::FindObjectAs<MappingObject>(mapping);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (write && !object->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % kViewAlignment != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    uint64_t size = object->section->Size();
    if (offset >= size || bytes > size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = bytes ? bytes : static_cast<size_t>(size - offset);
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    void* base = ::mmap(nullptr, length, protection, MAP_SHARED, object->section->Fd(), static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Views().Add(base, View{object->section, length});
    return base;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    auto view = Views().Take(baseAddress);
    if (!view) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(baseAddress), view->length);
    return TRUE;
}
