// Fuzz entry of CArchive on arbitrary bytes. The input drives its own
// reading: each step takes an op byte from the archive and then reads the
// value of that op (fixed-width numbers, strings, counts, raw blocks, text
// lines, class records, objects of a small serial class that may hold
// another, typed arrays and lists). Every step read is written to a second
// archive, op byte first. Properties:
//   - the same steps are read whatever the buffer size, and when the archive
//     gives back its read-ahead after every step;
//   - fixed-width values and whole raw blocks write back the very bytes they
//     came from; strings and counts do when their length prefix is in the
//     shortest form (and a string's text survives the trip through the code
//     page);
//   - what was written reads back to the same steps, to its last byte, and
//     writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/List.h"
#include "platform/base/MemFile.h"
#include "platform/base/TextEncoding.h"
#include "tests/platform/fuzz/FuzzScratch.h"

// A serial class for the object tags: a number and another node (or none).
// Every node is listed while it lives, so one input's nodes are all freed
// however its loading ended.
class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    CFuzzNode() { Live().insert(this); }
    ~CFuzzNode() override { Live().erase(this); }

    static std::set<CFuzzNode*>& Live()
    {
        static std::set<CFuzzNode*> live;
        return live;
    }
    static void FreeAll()
    {
        while (!Live().empty())
            delete *Live().begin();
    }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(child);
            return;
        }
        // A chain of nodes nests the reader; the depth is the harness's own limit.
        if (++s_depth > kMaxDepth) {
            --s_depth;
            throw CArchiveException(CArchiveException::genericException);
        }
        try {
            ar >> value;
            child = static_cast<CFuzzNode*>(ar.ReadObject(RUNTIME_CLASS(CFuzzNode)));
        } catch (...) {
            --s_depth;
            throw;
        }
        --s_depth;
    }

    int32_t value = 0;
    CFuzzNode* child = nullptr;  // not owned

private:
    static constexpr int kMaxDepth = 200;
    static inline int s_depth = 0;
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 2)

namespace {

enum Op : uint8_t {
    kByte, kWord, kInt, kLongLong, kFloat, kDouble, kChar, kBool,
    kString, kCount, kRaw, kLine, kLineBuffer, kObject, kContainer, kClass,
    kOpCount
};

enum Container : uint8_t { kStringArray, kByteArray, kWordArray, kDWordArray, kStringList, kContainerCount };

struct Step {
    uint8_t op = 0;
    uint8_t rawOp = 0;       // the op byte as read, written back as it was
    uint64_t bits = 0;       // fixed-width values, counts, raw lengths
    std::string text;        // strings, raw bytes, lines, descriptions
    CFuzzNode* node = nullptr;
    std::unique_ptr<CObject> container;
    size_t begin = 0;        // bytes of the archive this step took (with give-back)
    size_t end = 0;

    bool SameValue(const Step& o) const { return rawOp == o.rawOp && bits == o.bits && text == o.text; }
};

struct Reading {
    std::vector<Step> steps;
    int failure = -1;  // cause of the exception that ended the reading, -1 at the end of the data
};

template <class T>
uint64_t Bits(T value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

// Nodes described by value, with later visits as references to the first.
std::string Describe(const CFuzzNode* node, std::map<const CFuzzNode*, size_t>& seen)
{
    if (!node)
        return "0";
    const auto known = seen.find(node);
    if (known != seen.end())
        return "R" + std::to_string(known->second);
    seen.emplace(node, seen.size());
    return "N" + std::to_string(node->value) + "(" + Describe(node->child, seen) + ")";
}

// A string as it goes back into an archive: a byte that was no GBK became
// U+FFFD on reading, which GBK cannot hold either and writes as '?'.
std::string AsWritten(const std::string& text) { return GbkToUtf8(Utf8ToGbk(text)); }

std::string Framed(const CString& s)
{
    const std::string text = AsWritten(s.str());
    return std::to_string(text.size()) + ":" + text;
}

template <class Array>
std::string DescribeNumbers(const Array& array)
{
    std::string out;
    for (const auto& v : array)
        out += std::to_string(v) + ",";
    return out;
}

std::unique_ptr<CObject> ReadContainer(CArchive& ar, uint8_t kind, std::string& text)
{
    switch (kind % kContainerCount) {
    case kStringArray: {
        auto a = std::make_unique<CStringArray>();
        a->Serialize(ar);
        for (const CString& s : *a)
            text += Framed(s);
        return a;
    }
    case kByteArray: {
        auto a = std::make_unique<CByteArray>();
        a->Serialize(ar);
        text = DescribeNumbers(*a);
        return a;
    }
    case kWordArray: {
        auto a = std::make_unique<CWordArray>();
        a->Serialize(ar);
        text = DescribeNumbers(*a);
        return a;
    }
    case kDWordArray: {
        auto a = std::make_unique<CDWordArray>();
        a->Serialize(ar);
        text = DescribeNumbers(*a);
        return a;
    }
    default: {
        auto l = std::make_unique<CStringList>();
        l->Serialize(ar);
        for (POSITION p = l->GetHeadPosition(); p;)
            text += Framed(l->GetNext(p));
        return l;
    }
    }
}

// Reads one step after its op byte.
void ReadValue(CArchive& ar, Step& step, std::map<const CFuzzNode*, size_t>& seen)
{
    switch (step.op) {
    case kByte: { BYTE v; ar >> v; step.bits = Bits(v); break; }
    case kWord: { WORD v; ar >> v; step.bits = Bits(v); break; }
    case kInt: { int v; ar >> v; step.bits = Bits(v); break; }
    case kLongLong: { long long v; ar >> v; step.bits = Bits(v); break; }
    case kFloat: { float v; ar >> v; step.bits = Bits(v); break; }
    case kDouble: { double v; ar >> v; step.bits = Bits(v); break; }
    case kChar: { char v; ar >> v; step.bits = Bits(v); break; }
    case kBool: { bool v; ar >> v; step.bits = v; break; }
    case kString: { CString s; ar >> s; step.text = AsWritten(s.str()); break; }
    case kCount: step.bits = ar.ReadCount(); break;
    case kRaw: {
        BYTE n = 0;
        ar >> n;
        step.text.resize(n);
        step.text.resize(ar.Read(step.text.data(), n));
        step.bits = step.text.size();
        break;
    }
    case kLine: {
        CString line;
        if (!ar.ReadString(line))
            throw CArchiveException(CArchiveException::endOfFile);
        // What a text line can carry back: up to a zero.
        step.text = std::string(line.GetString());
        break;
    }
    case kLineBuffer: {
        WORD n = 0;
        ar >> n;
        std::vector<char> buffer(size_t{n} + 1, 'x');
        if (!ar.ReadString(buffer.data(), n))
            throw CArchiveException(CArchiveException::endOfFile);
        step.text = buffer.data();
        FUZZ_CHECK(step.text.size() < std::max<size_t>(n, 1));
        break;
    }
    case kObject:
        step.node = static_cast<CFuzzNode*>(ar.ReadObject(RUNTIME_CLASS(CFuzzNode)));
        step.text = Describe(step.node, seen);
        break;
    case kContainer: {
        BYTE kind = 0;
        ar >> kind;
        step.bits = kind % kContainerCount;
        step.container = ReadContainer(ar, kind, step.text);
        break;
    }
    case kClass: {
        CRuntimeClass* c = ar.ReadClass(RUNTIME_CLASS(CFuzzNode));
        FUZZ_CHECK(c == RUNTIME_CLASS(CFuzzNode));
        break;
    }
    default: break;
    }
}

// Reads steps until the data ends or an archive exception stops it. With
// giveBack, the archive returns its read-ahead after every step, so the file
// position tells where each step ended.
Reading ReadSteps(const std::vector<uint8_t>& bytes, int bufferSize, bool giveBack)
{
    Reading reading;
    std::vector<uint8_t> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, bufferSize);
    std::map<const CFuzzNode*, size_t> seen;
    size_t at = 0;
    for (;;) {
        Step step;
        try {
            BYTE op = 0;
            if (ar.Read(&op, 1) != 1)
                break;
            step.rawOp = op;
            step.op = op % kOpCount;
            ReadValue(ar, step, seen);
        } catch (const CArchiveException& e) {
            reading.failure = e.m_cause;
            break;
        }
        if (giveBack) {
            ar.Flush();
            step.begin = at;
            step.end = at = static_cast<size_t>(file.GetPosition());
        }
        reading.steps.push_back(std::move(step));
    }
    ar.Abort();
    return reading;
}

void WriteValue(CArchive& ar, const Step& step)
{
    switch (step.op) {
    case kByte: ar << static_cast<BYTE>(step.bits); break;
    case kWord: ar << static_cast<WORD>(step.bits); break;
    case kInt: ar << static_cast<int>(step.bits); break;
    case kLongLong: ar << static_cast<long long>(step.bits); break;
    case kFloat: { float v; std::memcpy(&v, &step.bits, sizeof v); ar << v; break; }
    case kDouble: { double v; std::memcpy(&v, &step.bits, sizeof v); ar << v; break; }
    case kChar: ar << static_cast<char>(step.bits); break;
    case kBool: ar << (step.bits != 0); break;
    case kString: ar << CString(step.text); break;
    case kCount: ar.WriteCount(static_cast<DWORD_PTR>(step.bits)); break;
    case kRaw:
        ar << static_cast<BYTE>(step.text.size());
        ar.Write(step.text.data(), static_cast<UINT>(step.text.size()));
        break;
    case kLine:
        // "\r\n": a line that itself ends in '\r' keeps it.
        ar.WriteString(step.text.c_str());
        ar.WriteString("\r\n");
        break;
    case kLineBuffer:
        // Room for the text, "\r\n" and the zero, so the reader takes the line end too.
        ar << static_cast<WORD>(step.text.size() + 3);
        ar.WriteString(step.text.c_str());
        ar.WriteString("\r\n");
        break;
    case kObject: ar.WriteObject(step.node); break;
    case kContainer:
        ar << static_cast<BYTE>(step.bits);
        step.container->Serialize(ar);
        break;
    case kClass: ar.WriteClass(RUNTIME_CLASS(CFuzzNode)); break;
    default: break;
    }
}

// Writes the steps; ends[i] is where step i ends in the result.
std::vector<uint8_t> WriteSteps(const std::vector<Step>& steps, std::vector<size_t>* ends)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        for (const Step& step : steps) {
            ar << step.rawOp;
            WriteValue(ar, step);
            if (ends) {
                ar.Flush();
                ends->push_back(static_cast<size_t>(file.GetLength()));
            }
        }
        ar.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
}

bool SameSteps(const std::vector<Step>& a, const std::vector<Step>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].SameValue(b[i]))
            return false;
    return true;
}

// True when the step's bytes are bound to come back unchanged.
bool WritesBackItsBytes(const Step& step, const std::vector<uint8_t>& in)
{
    const uint8_t* p = in.data() + step.begin + 1;  // after the op byte
    const size_t length = step.end - step.begin - 1;
    switch (step.op) {
    case kByte: case kWord: case kInt: case kLongLong: case kFloat: case kDouble: case kChar:
        return true;
    case kBool:
        return p[0] <= 1;
    case kRaw:
        return p[0] == step.text.size();
    case kCount:
        return length == 2 || step.bits >= 0xFFFF;
    case kString: {
        // The prefix as stored, and the shortest one for the length it declares.
        size_t prefix = 1;
        size_t declared = p[0];
        if (p[0] == 0xFF) {
            const uint16_t w = static_cast<uint16_t>(p[1] | (p[2] << 8));
            prefix = w == 0xFFFF ? 7 : 3;
            declared = w == 0xFFFF ? static_cast<size_t>(p[3] | (p[4] << 8) | (p[5] << 16) | (uint32_t{p[6]} << 24)) : w;
        }
        const size_t shortest = declared < 0xFF ? 1 : declared < 0xFFFE ? 3 : 7;
        if (prefix != shortest || length != prefix + declared)
            return false;
        const std::string raw(reinterpret_cast<const char*>(p + prefix), declared);
        return Utf8ToGbk(GbkToUtf8(raw)) == raw;
    }
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 15))  // so a text line and its line end always fit a 16-bit buffer size
        return 0;
    const std::vector<uint8_t> in(data, data + size);
    // The buffer size comes from the input's last byte, so buffer edges fall anywhere.
    const int bufferSize = size ? 128 + (data[size - 1] * 13) % 4096 : 4096;
    {
        const Reading first = ReadSteps(in, bufferSize, false);
        const Reading tracked = ReadSteps(in, 4096, true);
        FUZZ_CHECK(SameSteps(first.steps, tracked.steps));
        FUZZ_CHECK(first.failure == tracked.failure);

        std::vector<size_t> ends;
        const std::vector<uint8_t> out = WriteSteps(tracked.steps, &ends);
        size_t begin = 0;
        for (size_t i = 0; i < tracked.steps.size(); ++i) {
            const Step& step = tracked.steps[i];
            if (WritesBackItsBytes(step, in)) {
                const bool same = ends[i] - begin == step.end - step.begin &&
                                  std::equal(in.begin() + static_cast<std::ptrdiff_t>(step.begin),
                                             in.begin() + static_cast<std::ptrdiff_t>(step.end),
                                             out.begin() + static_cast<std::ptrdiff_t>(begin));
                if (!same)
                    std::fprintf(stderr, "step %zu (op %u) wrote other bytes\n", i, step.op);
                FUZZ_CHECK(same);
            }
            begin = ends[i];
        }

        const Reading again = ReadSteps(out, bufferSize, false);
        FUZZ_CHECK(again.failure == -1);
        FUZZ_CHECK(SameSteps(again.steps, tracked.steps));
        FUZZ_CHECK(WriteSteps(again.steps, nullptr) == out);
    }
    CFuzzNode::FreeAll();
    return 0;
}
