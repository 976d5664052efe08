/*
 * Pins down the byte form of CArchive and what loading does with damaged input. Many tests store
 * values through Store, compare the bytes with a table written by hand, and pass the same bytes to
 * Load to get the values back; CauseOf turns a thrown archive exception into a number that can be
 * compared. The serializable classes at the top supply plain, derived, cyclic and versioned
 * objects. Loaded objects belong to the test, which hands them to a unique_ptr, while back
 * references stay plain pointers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/File.h"
#include "platform/base/List.h"
#include "platform/base/MemFile.h"
#include "tests/support/TempDir.h"

// Serializable classes of the tests. CTestShape counts its live instances, so
// a test can see that a failed load leaves no half-made object behind.
class CTestShape : public CObject {
    DECLARE_SERIAL(CTestShape)
public:
    // The archive makes an object with this constructor before it calls Serialize, so a loaded
    // shape is counted even if reading its fields then fails.
    CTestShape() { ++s_live; }
    CTestShape(int id, const char* name) : m_id(id), m_name(name) { ++s_live; }
    ~CTestShape() override { --s_live; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_id << m_name;
        else
            ar >> m_id >> m_name;
    }
    int m_id = 0;
    CString m_name;
    // The count is shared by the tests and includes shapes on the stack, so they compare it with a
    // value taken earlier and not with zero.
    static inline int s_live = 0;
};
// A plain schema number accepts only itself: a stream that names schema 2 for this class is
// refused with badSchema.
IMPLEMENT_SERIAL(CTestShape, CObject, 1)

class CTestCircle : public CTestShape {
    DECLARE_SERIAL(CTestCircle)
public:
    void Serialize(CArchive& ar) override
    {
        CTestShape::Serialize(ar);
        if (ar.IsStoring())
            ar << m_radius;
        else
            ar >> m_radius;
    }
    double m_radius = 0;
};
IMPLEMENT_SERIAL(CTestCircle, CTestShape, 1)

// A group owns its items; each item names the group back.
class CTestItem;
class CTestGroup : public CObject {
    DECLARE_SERIAL(CTestGroup)
public:
    ~CTestGroup() override
    {
        for (CObject* item : m_items)
            delete item;
    }
    // An item met here may write its group again; the group already has its index by then, so only
    // a reference is stored and the recursion ends.
    void Serialize(CArchive& ar) override { m_items.Serialize(ar); }
    CObArray m_items;
};
IMPLEMENT_SERIAL(CTestGroup, CObject, 1)

class CTestItem : public CObject {
    DECLARE_SERIAL(CTestItem)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_group;
        } else {
            ar >> m_group;
        }
    }
    CTestGroup* m_group = nullptr;
};
IMPLEMENT_SERIAL(CTestItem, CObject, 1)

// Schema 3 added m_extra; older objects are still loaded.
class CTestVersioned : public CObject {
    DECLARE_SERIAL(CTestVersioned)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_value << m_extra;
            return;
        }
        // In MFC the schema can be asked for only once per object, so it is kept for the check
        // below and for the tests.
        m_loadedSchema = ar.GetObjectSchema();
        ar >> m_value;
        // A schema 2 object ends after m_value; reading on would take bytes that belong to
        // whatever follows it.
        if (m_loadedSchema >= 3)
            ar >> m_extra;
    }
    int m_value = 0;
    int m_extra = -1;
    UINT m_loadedSchema = 0;
};
// With VERSIONABLE_SCHEMA a stream with another schema number reaches Serialize instead of ending
// in badSchema.
IMPLEMENT_SERIAL(CTestVersioned, CObject, VERSIONABLE_SCHEMA | 3)

namespace {

using Bytes = std::vector<BYTE>;

// Runs the store function through an archive over memory and returns the bytes.
Bytes Store(const std::function<void(CArchive&)>& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        // Bytes may wait in the archive's buffer until it is closed, so this must come before
        // GetData.
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return Bytes(data, data + file.GetLength());
}

// Loads from the bytes (copied into a memory file).
void Load(const Bytes& bytes, const std::function<void(CArchive&)>& load, int bufferSize = 4096)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    // Some tests ask for 16 bytes so that values lie across two fills of the buffer.
    CArchive ar(&file, CArchive::load, bufferSize);
    load(ar);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

int CauseOf(const std::function<void()>& action)
{
    // Other exception types pass through and fail the test; -1 means that nothing was thrown.
    try {
        action();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

}  // namespace

TEST(Archive, StringLengthPrefixAtEveryBoundary)
{
    // Up to 254 the length is one byte. 0xFF announces a word, and a word of 0xFFFF announces a
    // double word. 0xFFFE would fit a word, but FF FE FF is the wide string marker, so that length
    // already takes the long form: FF, FF FF, FE FF 00 00.
    const struct {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        const CString text(std::string(c.length, 'x'));
        const Bytes bytes = Store([&](CArchive& ar) { ar << text; });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << "length " << c.length;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix)
            << "length " << c.length;
        CString back;
        Load(bytes, [&](CArchive& ar) { ar >> back; });
        EXPECT_EQ(back.GetLength(), static_cast<int>(c.length));
    }
}

TEST(Archive, StringsAreGbkOnDisk)
{
    // The length counts GBK bytes: four characters at two bytes each give 08. The literal with A
    // and B goes in as a C string and stops at its NUL, whereas the CString made with an explicit
    // length keeps both of its NULs.
    const Bytes bytes = Store([](CArchive& ar) { ar << CString("浦发银行") << "A\0B" << CString(std::string("s\0\0", 3)); });
    EXPECT_EQ(bytes, (Bytes{0x08, 0xC6, 0xD6, 0xB7, 0xA2, 0xD2, 0xF8, 0xD0, 0xD0, 0x01, 'A', 0x03, 's', 0, 0}));
    CString name, c, withNuls;
    Load(bytes, [&](CArchive& ar) { ar >> name >> c >> withNuls; });
    EXPECT_EQ(name, CString("浦发银行"));
    EXPECT_EQ(c, CString("A"));
    EXPECT_EQ(withNuls.GetLength(), 3) << "NUL characters inside a text are kept";
}

TEST(Archive, WideStringMarkerIsRejected)
{
    EXPECT_EQ(CauseOf([] {
                  CString s;
                  Load({0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, [&](CArchive& ar) { ar >> s; });
              }),
              CArchiveException::genericException);
}

TEST(Archive, CountForm)
{
    // Counts below 0xFFFF take one word. 0xFFFF is the escape and so cannot stand for itself: it
    // is written as FF FF and then the double word FF FF 00 00. Unlike a string length, 0xFFFE
    // still fits the short form.
    const struct {
        DWORD_PTR count;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
        DWORD_PTR back = 0;
        Load(c.bytes, [&](CArchive& ar) { back = ar.ReadCount(); });
        EXPECT_EQ(back, c.count);
    }
}

TEST(Archive, ValuesAreLittleEndianAtTheirExactWidths)
{
    const Bytes bytes = Store([](CArchive& ar) {
        // The widths add up to 35 bytes: 1, 1, 1, 2, 2, 4, 4, 8, 4 and 8. No type information is
        // stored, so the load must use the same types in the same order.
        ar << true << 'c' << static_cast<BYTE>(0xAB) << static_cast<short>(-2) << static_cast<WORD>(0x1234)
           << -1 << static_cast<DWORD>(0x01020304) << static_cast<LONGLONG>(-2) << 1.0f << 1.0;
    });
    const Bytes expected = {0x01, 'c', 0xAB, 0xFE, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,
                            0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                            0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(bytes, expected);

    bool b = false;
    char ch = 0;
    BYTE by = 0;
    short s = 0;
    WORD w = 0;
    int i = 0;
    DWORD dw = 0;
    LONGLONG ll = 0;
    float f = 0;
    double d = 0;
    Load(bytes, [&](CArchive& ar) { ar >> b >> ch >> by >> s >> w >> i >> dw >> ll >> f >> d; });
    EXPECT_TRUE(b);
    EXPECT_EQ(ch, 'c');
    EXPECT_EQ(by, 0xAB);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(dw, 0x01020304u);
    EXPECT_EQ(ll, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
}

TEST(Archive, ObjectsWithClassTagsReferencesAndNull)
{
    CTestShape a(7, "ab");
    CTestShape b(8, "c");
    const Bytes bytes = Store([&](CArchive& ar) { ar << &a << &b << &a << static_cast<CObject*>(nullptr); });
    // Classes and objects share one numbering that starts at 1, and 0 is null. A tag with the high
    // bit set names a class: 0x8001 is class 1, while 0x0002 is object 2. FF FF announces a new
    // class, followed by its schema, the length of its name and the name without a NUL.
    const Bytes expected = Concat({
        {0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Text("CTestShape"), {7, 0, 0, 0, 2, 'a', 'b'},  // new class (1), object (2)
        {0x01, 0x80, 8, 0, 0, 0, 1, 'c'},  // known class 1, object (3)
        {0x02, 0x00},                      // object 2 again
        {0x00, 0x00},                      // null
    });
    EXPECT_EQ(bytes, expected);

    CTestShape* first = nullptr;
    CTestShape* second = nullptr;
    CTestShape* again = nullptr;
    CObject* none = &a;
    Load(bytes, [&](CArchive& ar) { ar >> first >> second >> again >> none; });
    // again is the same object as first; a third owner would delete it twice.
    std::unique_ptr<CTestShape> own1(first), own2(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_id, 7);
    EXPECT_EQ(first->m_name, CString("ab"));
    EXPECT_EQ(second->m_id, 8);
    EXPECT_EQ(again, first) << "a second write of an object reads back as the same object";
    EXPECT_EQ(none, nullptr);
}

TEST(Archive, IndexesPast0x7FFEUseTheBigTags)
{
    // 0x8000 items take indexes 2 to 0x8001 after their class (1); the shape
    // class then gets 0x8002 and the first shape 0x8003.
    std::vector<std::unique_ptr<CTestItem>> items(0x8000);
    for (auto& item : items)
        item = std::make_unique<CTestItem>();
    CTestShape first(1, "");
    CTestShape second(2, "");
    // Word tags end at 0x7FFE because 0x7FFF announces a double word tag.
    const Bytes bytes = Store([&](CArchive& ar) {
        for (const auto& item : items)
            ar << item.get();
        ar << &first << &second << &first;
    });
    // The items end at 17 + 32767 * 4 = 131085, and the first shape, with an empty name, 21 bytes
    // later at 131106.
    const size_t itemsEnd = 6 + 9 + 2 + (0x8000 - 1) * 4;  // first item: new class; others: class tag + null group
    const size_t firstEnd = itemsEnd + 6 + 10 + 5;
    const Bytes tail(bytes.begin() + static_cast<long>(firstEnd), bytes.end());
    // The class flag moves to the top bit of the double word: class 0x8002 is 0x80008002, stored
    // as 02 80 00 80, and object 0x8003 has that bit clear.
    EXPECT_EQ(tail, (Bytes{0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80, 2, 0, 0, 0, 0,  // class 0x8002 as a big class tag
                           0xFF, 0x7F, 0x03, 0x80, 0x00, 0x00}));              // object 0x8003 as a big object tag

    std::vector<std::unique_ptr<CObject>> loadedItems;
    CTestShape* a = nullptr;
    CTestShape* b = nullptr;
    CTestShape* again = nullptr;
    Load(bytes, [&](CArchive& ar) {
        for (size_t i = 0; i < items.size(); ++i) {
            CObject* p = nullptr;
            ar >> p;
            loadedItems.emplace_back(p);
        }
        ar >> a >> b >> again;
    });
    std::unique_ptr<CTestShape> ownA(a), ownB(b);
    EXPECT_EQ(b->m_id, 2);
    EXPECT_EQ(again, a);
}

TEST(Archive, DerivedObjectsThroughBasePointersAndBackReferences)
{
    CTestGroup group;
    auto* item1 = new CTestItem;
    auto* item2 = new CTestItem;
    auto* circle = new CTestCircle;
    circle->m_id = 3;
    circle->m_radius = 2.5;
    // The cycle closes here: the group is object 2 in the stream, and both items store just that
    // number for it.
    item1->m_group = &group;
    item2->m_group = &group;
    group.m_items.Add(item1);
    group.m_items.Add(circle);
    group.m_items.Add(item2);

    const Bytes bytes = Store([&](CArchive& ar) { ar << &group; });
    CTestGroup* loaded = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> loaded; });
    std::unique_ptr<CTestGroup> own(loaded);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_items.GetSize(), 3);
    auto* back1 = DYNAMIC_DOWNCAST(CTestItem, loaded->m_items[0]);
    auto* backCircle = DYNAMIC_DOWNCAST(CTestCircle, loaded->m_items[1]);
    auto* back2 = DYNAMIC_DOWNCAST(CTestItem, loaded->m_items[2]);
    ASSERT_TRUE(back1 && backCircle && back2);
    EXPECT_EQ(back1->m_group, loaded) << "an object is known before its own contents load";
    EXPECT_EQ(back2->m_group, loaded);
    EXPECT_EQ(backCircle->m_id, 3);
    EXPECT_EQ(backCircle->m_radius, 2.5);
}

TEST(Archive, DamagedObjectStreamsGiveTheRightCause)
{
    CTestShape shape(1, "s");
    const Bytes good = Store([&](CArchive& ar) { ar << &shape << &shape; });
    auto patched = [&](size_t at, std::initializer_list<BYTE> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const size_t objectEnd = 6 + 10 + 4 + 2;  // class reference, name, id, name
    // Index 1 is the class and 2 the shape, so 9 is out of range, while 1 as an object and 2 as a
    // class are of the wrong kind. A name length of 0x40 exceeds the 18 bytes left, yet the cause
    // is badClass and not endOfFile.
    const struct {
        const char* name;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"unknown class name", patched(6, {'X'}), CArchiveException::badClass},
        {"other schema, not versionable", patched(2, {0x02}), CArchiveException::badSchema},
        {"reference past the loaded objects", patched(objectEnd, {0x09, 0x00}), CArchiveException::badIndex},
        {"object reference naming a class", patched(objectEnd, {0x01, 0x00}), CArchiveException::badIndex},
        {"class reference naming an object", Concat({good, {0x02, 0x80}}), CArchiveException::badIndex},
        {"class name too long", patched(4, {0x40, 0x00}), CArchiveException::badClass},
    };
    for (const auto& c : cases) {
        const int live = CTestShape::s_live;
        EXPECT_EQ(CauseOf([&] {
                      Load(c.bytes, [&](CArchive& ar) {
                          // The owners live inside the load, so they free what was read before the
                          // throw. The appended tag is reached only by the third read; the other
                          // cases fail in the first or second.
                          std::unique_ptr<CObject> a, b, extra;
                          CObject* p = nullptr;
                          ar >> p;
                          a.reset(p);
                          ar >> p;
                          if (p != a.get())
                              b.reset(p);
                          ar >> p;
                          if (p != a.get() && p != b.get())
                              extra.reset(p);
                      });
                  }),
                  c.cause)
            << c.name;
        EXPECT_EQ(CTestShape::s_live, live) << c.name << ": a loaded object was left behind";
    }
}

TEST(Archive, ReadingAsTheWrongClassIsBadClass)
{
    CTestShape shape(1, "s");
    const Bytes bytes = Store([&](CArchive& ar) { ar << &shape << &shape; });
    EXPECT_EQ(CauseOf([&] {
                  Load(bytes, [](CArchive& ar) {
                      CTestGroup* group = nullptr;
                      ar >> group;
                  });
              }),
              CArchiveException::badClass);
}

TEST(Archive, VersionableSchemaLoadsOlderObjects)
{
    CTestVersioned current;
    current.m_value = 5;
    current.m_extra = 6;
    Bytes bytes = Store([&](CArchive& ar) { ar << &current; });
    // Class reference: tag, schema, name length, name.
    ASSERT_EQ(bytes[2], 3);

    CTestVersioned* loaded = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> loaded; });
    std::unique_ptr<CTestVersioned> own(loaded);
    EXPECT_EQ(loaded->m_loadedSchema, 3u);
    EXPECT_EQ(loaded->m_extra, 6);

    // The same object as schema 2 wrote it: no extra field.
    bytes[2] = 2;
    // m_extra is the last field written, so dropping four bytes removes exactly that field.
    bytes.resize(bytes.size() - 4);
    CTestVersioned* old = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> old; });
    std::unique_ptr<CTestVersioned> ownOld(old);
    EXPECT_EQ(old->m_loadedSchema, 2u);
    EXPECT_EQ(old->m_value, 5);
    EXPECT_EQ(old->m_extra, -1);
}

TEST(Archive, AnArchiveCutShortThrowsEndOfFileAtEveryCut)
{
    CTestShape shape(42, "浦发银行");
    CStringArray names;
    names.Add("a");
    names.Add(CString(std::string(300, 'n')));
    const Bytes whole = Store([&](CArchive& ar) {
        ar << 12345 << 2.5 << CString("tail text") << &shape << &shape;
        names.Serialize(ar);
        ar.WriteCount(0x20000);
    });
    const int live = CTestShape::s_live;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
        const int cause = CauseOf([&] {
            Load(part, [&](CArchive& ar) {
                int i = 0;
                double d = 0;
                CString s;
                CObject* p = nullptr;
                // If the cut falls inside the shape, own does not exist yet; the live count
                // balances only if the archive deletes its unfinished object.
                ar >> i >> d >> s >> p;
                std::unique_ptr<CObject> own(p);
                ar >> p;
                CStringArray back;
                back.Serialize(ar);
                ar.ReadCount();
            }, 16);
        });
        ASSERT_EQ(cause, CArchiveException::endOfFile) << "cut at " << cut << " of " << whole.size();
    }
    EXPECT_EQ(CTestShape::s_live, live);
}

TEST(Archive, DamagedCountsAndLengthsMeetTheEndWithoutHugeAllocations)
{
    // A count of 4294967295 double words with data for one. A failed attempt to reserve the full
    // size would not be an archive exception, and CauseOf would let it through.
    const Bytes hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    EXPECT_EQ(CauseOf([&] {
                  CDWordArray array;
                  Load(hugeCount, [&](CArchive& ar) { array.Serialize(ar); });
              }),
              CArchiveException::endOfFile);
    const Bytes hugeString = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    EXPECT_EQ(CauseOf([&] {
                  CString s;
                  Load(hugeString, [&](CArchive& ar) { ar >> s; });
              }),
              CArchiveException::endOfFile);
}

TEST(Archive, ContainersKeepTheClassLibraryForm)
{
    CDWordArray dwords;
    dwords.Add(1);
    dwords.Add(0x01020304);
    CWordArray words;
    words.Add(0xBEEF);
    CStringArray strings;
    strings.Add("a");
    strings.Add("浦发");
    CTestShape shape(9, "");
    CObArray objects;
    objects.Add(&shape);
    objects.Add(nullptr);
    objects.Add(&shape);
    CStringList list;
    list.AddTail("x");

    const Bytes bytes = Store([&](CArchive& ar) {
        dwords.Serialize(ar);
        words.Serialize(ar);
        strings.Serialize(ar);
        objects.Serialize(ar);
        list.Serialize(ar);
    });
    // Each container writes a count and then its elements: numbers raw, strings with their own
    // length prefix, pointers as object tags. The list has the same form as the arrays. In the
    // object row the class is index 1 and the shape 2, so the third element is just 02 00.
    const Bytes expected = Concat({
        {2, 0, 1, 0, 0, 0, 4, 3, 2, 1},
        {1, 0, 0xEF, 0xBE},
        {2, 0, 1, 'a', 4, 0xC6, 0xD6, 0xB7, 0xA2},
        {3, 0, 0xFF, 0xFF, 1, 0, 10, 0}, Text("CTestShape"), {9, 0, 0, 0, 0}, {0, 0}, {2, 0},
        {1, 0, 1, 'x'},
    });
    EXPECT_EQ(bytes, expected);

    CDWordArray dwordsBack;
    CWordArray wordsBack;
    CStringArray stringsBack;
    CObArray objectsBack;
    CStringList listBack;
    Load(bytes, [&](CArchive& ar) {
        dwordsBack.Serialize(ar);
        wordsBack.Serialize(ar);
        stringsBack.Serialize(ar);
        objectsBack.Serialize(ar);
        listBack.Serialize(ar);
    });
    // Runs before the size is asserted, hence the guard. Element 2 is the same object as element
    // 0, so one owner is enough.
    std::unique_ptr<CObject> own(objectsBack.GetSize() > 0 ? objectsBack[0] : nullptr);
    EXPECT_EQ(dwordsBack[1], 0x01020304u);
    EXPECT_EQ(wordsBack[0], 0xBEEF);
    EXPECT_EQ(stringsBack[1], CString("浦发"));
    ASSERT_EQ(objectsBack.GetSize(), 3);
    EXPECT_EQ(objectsBack[1], nullptr);
    EXPECT_EQ(objectsBack[2], objectsBack[0]);
    EXPECT_EQ(listBack.GetHead(), CString("x"));
}

TEST(Archive, MisusedDirectionThrows)
{
    EXPECT_EQ(CauseOf([] {
                  // The cause describes the archive, not the attempt: reading from a storing
                  // archive gives writeOnly.
                  Store([](CArchive& ar) {
                      int i = 0;
                      ar >> i;
                  });
              }),
              CArchiveException::writeOnly);
    EXPECT_EQ(CauseOf([] { Load({1, 2, 3, 4}, [](CArchive& ar) { ar << 1; }); }), CArchiveException::readOnly);
}

TEST(Archive, BufferedThroughAFileOnDisk)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "data.bin").string();
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // Declared after file, so it is destroyed first and flushes while the file is still open.
        CArchive ar(&file, CArchive::store);
        // Lengths run from 0 to 299, so both the one byte and the three byte prefix occur, and
        // records fall at shifting places in the buffer.
        for (int i = 0; i < 5000; ++i)
            ar << i << static_cast<BYTE>(i) << CString(std::string(static_cast<size_t>(i % 300), 'q'));
        const std::string block(10000, 'b');
        ar.Write(block.data(), static_cast<UINT>(block.size()));
        ar << -7;
        // Closed by the destructor.
    }
    CFile file(path.c_str(), CFile::modeRead);
    {
        CArchive ar(&file, CArchive::load);
        for (int i = 0; i < 5000; ++i) {
            int v = 0;
            BYTE by = 0;
            CString s;
            ar >> v >> by >> s;
            ASSERT_EQ(v, i);
            ASSERT_EQ(by, static_cast<BYTE>(i));
            ASSERT_EQ(s.GetLength(), i % 300);
        }
        std::string block(10000, '\0');
        EXPECT_EQ(ar.Read(block.data(), 10000), 10000u);
        EXPECT_EQ(block, std::string(10000, 'b'));
        int last = 0;
        ar >> last;
        EXPECT_EQ(last, -7);
        char more = 0;
        EXPECT_EQ(ar.Read(&more, 1), 0u) << "Read gives a short count at the end";
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), file.GetLength());
}

TEST(Archive, FlushingALoadGivesBackWhatWasReadAhead)
{
    CMemFile file;
    const int values[] = {1, 2, 3, 4};
    file.Write(values, sizeof(values));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    int a = 0, b = 0;
    // Two of four values, 8 of 16 bytes, are taken, though the buffer may already hold the rest.
    ar >> a >> b;
    ar.Close();
    EXPECT_EQ(file.GetPosition(), 8u) << "the file continues after the values the archive consumed";
}

TEST(Archive, TextLines)
{
    const Bytes bytes = Concat({Text("line1\r\nline2\n"), {0xC6, 0xD6, 0xB7, 0xA2}, Text("\n\nlast")});
    std::vector<std::string> lines;
    // The first 16 bytes end inside 发, between B7 and A2, so with this buffer size a line has to
    // be put together from two fills.
    Load(bytes, [&](CArchive& ar) {
        CString line;
        while (ar.ReadString(line))
            lines.push_back(line.str());
    }, 16);
    // CR LF and a lone LF both end a line, the second of two LFs gives an empty one, and text
    // without a final LF still counts.
    EXPECT_EQ(lines, (std::vector<std::string>{"line1", "line2", "浦发", "", "last"}));

    EXPECT_EQ(Store([](CArchive& ar) { ar.WriteString("a\r\nb"); }), Text("a\r\nb"));
}

TEST(Archive, MemoryFileOverACallerBuffer)
{
    BYTE buffer[6] = {};
    CMemFile fixed(buffer, sizeof(buffer));
    {
        CArchive ar(&fixed, CArchive::store);
        ar << 0x11223344 << static_cast<WORD>(0x5566);
    }
    EXPECT_EQ(buffer[0], 0x44);
    EXPECT_EQ(buffer[5], 0x55);
    fixed.SeekToBegin();
    CArchive ar(&fixed, CArchive::store);
    // Eight bytes for a buffer of six; they wait in the archive, and the file refuses them only at
    // the flush.
    ar << 1 << 2;
    EXPECT_THROW(ar.Flush(), CFileException) << "a fixed buffer does not grow";
    // Drops the bytes that could not be written, so the destructor does not try them again.
    ar.Abort();
}
