/*
 * Checks run-time class information: the base chain, schema numbers, checked downcasts, and
 * finding or creating a class by name. The macros below give each test class a record that names
 * its base, and the tests compare those records by address. Classes are found by name through
 * registrations, which can come and go while the program runs. The last test loads a module that
 * registers a name the program also uses, and each side must find its own class.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/Library.h"
#include "platform/base/Object.h"

// A small class tree: an animal base with run-time information only, a
// creatable dog and a serializable puppy below it.
class CTestAnimal : public CObject {
    DECLARE_DYNAMIC(CTestAnimal)
};
IMPLEMENT_DYNAMIC(CTestAnimal, CObject)

class CTestDog : public CTestAnimal {
    DECLARE_DYNCREATE(CTestDog)
public:
    int m_legs = 4;
};
// The second argument sets the base record that IsKindOf follows, so it must name the real C++
// base class.
IMPLEMENT_DYNCREATE(CTestDog, CTestAnimal)

class CTestPuppy : public CTestDog {
    DECLARE_SERIAL(CTestPuppy)
};
// The last argument is the schema number that the serialization test expects back, so the two
// change together.
IMPLEMENT_SERIAL(CTestPuppy, CTestDog, 2)

// Also registered, under the same name, by the test class module.
class CTestTwin : public CObject {
    DECLARE_DYNCREATE(CTestTwin)
};
IMPLEMENT_DYNCREATE(CTestTwin, CObject)

TEST(Object, KindFollowsTheBaseChain)
{
    CTestPuppy puppy;
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CTestPuppy)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CTestDog)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CObject)));
    CTestDog dog;
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CTestPuppy)));
    EXPECT_EQ(puppy.GetRuntimeClass(), RUNTIME_CLASS(CTestPuppy));
    EXPECT_STREQ(puppy.GetRuntimeClass()->m_lpszClassName, "CTestPuppy");
    EXPECT_EQ(RUNTIME_CLASS(CTestPuppy)->m_nObjectSize, static_cast<int>(sizeof(CTestPuppy)));
    EXPECT_EQ(RUNTIME_CLASS(CTestPuppy)->m_pBaseClass, RUNTIME_CLASS(CTestDog));
}

TEST(Object, SchemaTellsWhatIsSerializable)
{
    EXPECT_EQ(RUNTIME_CLASS(CTestPuppy)->m_wSchema, 2u);
    // 0xFFFF is the schema of a class without serialization support, and IsSerializable gives
    // false for it.
    EXPECT_EQ(RUNTIME_CLASS(CTestDog)->m_wSchema, 0xFFFFu);
    CTestPuppy puppy;
    CTestDog dog;
    EXPECT_TRUE(puppy.IsSerializable());
    EXPECT_FALSE(dog.IsSerializable());
}

TEST(Object, DowncastsCheckTheClass)
{
    CTestDog dog;
    CObject* object = &dog;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestDog, object), &dog);
    // A downcast accepts the object's own class or a base of it, so a dog passes as an animal but
    // not as a puppy. A null object gives null.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestAnimal, object), &dog);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestPuppy, object), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestDog, static_cast<CObject*>(nullptr)), nullptr);
    EXPECT_EQ(STATIC_DOWNCAST(CTestAnimal, object), &dog);
}

TEST(Object, CreateByClassNameUsesTheClassList)
{
    // CreateObject returns an object the caller owns, hence the unique_ptr.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CTestPuppy"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CTestPuppy));
    EXPECT_EQ(static_cast<CTestPuppy*>(made.get())->m_legs, 4) << "made with its default constructor";

    EXPECT_EQ(CRuntimeClass::FromName("CTestDog"), RUNTIME_CLASS(CTestDog));
    EXPECT_EQ(CRuntimeClass::FromName("ctestdog"), nullptr) << "class names are case-sensitive";
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    // CTestAnimal is declared with DECLARE_DYNAMIC only, so its record can be found by name but
    // has nothing to create an object with.
    EXPECT_EQ(CRuntimeClass::CreateObject("CTestAnimal"), nullptr) << "a class without create support";
    EXPECT_NE(CRuntimeClass::FromName("CStringArray"), nullptr) << "the platform's own classes are listed";
}

TEST(Object, ARegistrationLastsAsLongAsItsObject)
{
    // The record is static and outlives the registration, so the last lookup fails because the
    // registration ended and not because the record is gone.
    static CRuntimeClass transient = {"CTestTransient", 8, 0xFFFF, nullptr, RUNTIME_CLASS(CObject)};
    {
        // The inner block ends the registration's life, and its destructor takes the class off the
        // list.
        CClassRegistration registration(&transient);
        EXPECT_EQ(CRuntimeClass::FromName("CTestTransient"), &transient);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CTestTransient"), nullptr);
}

TEST(Object, EachModuleFindsItsOwnClassOfASharedName)
{
    HMODULE module = LoadLibraryA("TestClassModule.dll");
    ASSERT_NE(module, nullptr);
    using ClassFunction = CRuntimeClass* (*)();
    // GetProcAddress returns an untyped function pointer, which is cast here to the signature the
    // module's exports have.
    auto function = [&](const char* name) {
        return reinterpret_cast<ClassFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    };
    CRuntimeClass* moduleTwin = function("ClassModuleOwnTwin")();
    ASSERT_NE(moduleTwin, RUNTIME_CLASS(CTestTwin)) << "the module has a record of its own";

    // The module's functions call the lookups last (tail calls when optimised).
    EXPECT_EQ(CRuntimeClass::FromName("CTestTwin"), RUNTIME_CLASS(CTestTwin));
    // The same name gives another record when the lookup is made from inside the module: the
    // answer depends on which module calls, not on which class was registered last.
    EXPECT_EQ(function("ClassModuleFindTwin")(), moduleTwin);
    EXPECT_EQ(function("ClassModuleCreateTwinClass")(), moduleTwin);
    // The object is destroyed at the end of the test, after FreeLibrary. That works because its
    // class, and so its destructor, belongs to the program and not to the unloaded module.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CTestTwin"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CTestTwin));

    FreeLibrary(module);
    // Unloading the module must not take the program's class of the same name off the list.
    EXPECT_EQ(CRuntimeClass::FromName("CTestTwin"), RUNTIME_CLASS(CTestTwin));
}
