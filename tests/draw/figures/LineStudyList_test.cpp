/*
 * Writes a figure's study list to a memory file and reads it into a second figure, with no stock
 * or path involved. Loading builds each study through the factory from its stored command, lets it
 * read its own data and places it again through SetRect, which the stub study counts. The factory
 * must therefore be set before studies are created or loaded, and the memory file must be rewound
 * between storing and loading.
 */
#include <gtest/gtest.h>

#include <memory>

#include "draw/base/QKView.h"
#include "draw/figures/LineStudy.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/base/Archive.h"
#include "platform/base/Geometry.h"
#include "platform/base/MemFile.h"

namespace {

// A study that keeps its rectangle in the list and counts how often its
// pixel geometry was set.
class BoxStudy : public CLineStudy {
public:
    void Draw(CDC*, const RECT*) override {}
    RECT* GetRect(RECT* out) const override
    {
        *out = rect;
        return out;
    }
    BOOL SetRect(const RECT* r, CQKView*) override
    {
        rect = *r;
        // Serialize writes the rectangle without touching this counter, so it rises only when the
        // figure calls SetRect.
        ++placed;
        return TRUE;
    }
    void CopyFrom(const CLineStudy& other) override { rect = static_cast<const BoxStudy&>(other).rect; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << static_cast<int>(rect.left) << static_cast<int>(rect.top) << static_cast<int>(rect.right)
               << static_cast<int>(rect.bottom);
        else {
            int l = 0, t = 0, r = 0, b = 0;
            ar >> l >> t >> r >> b;
            rect = RECT{l, t, r, b};
        }
    }
    RECT rect{};
    int placed = 0;
};

class FactoryScope {
public:
    FactoryScope()
    {
        // Two commands map to the same class, so the round trip shows that the stored id, not the
        // type, restores m_nCommand.
        SetLineStudyFactory([](UINT command) -> std::unique_ptr<CLineStudy> {
            if (command == 30292 || command == 30300)
                return std::make_unique<BoxStudy>();
            return nullptr;
        });
    }
    ~FactoryScope() { SetLineStudyFactory(nullptr); }
};

TEST(LineStudyListTest, StoredStudiesComeBackWithTheirOwnerAndGeometry)
{
    FactoryScope factory;
    RECT area{0, 0, 400, 300};
    CQKMinuteFigure source(&area, 0, 0, 0, 0);
    const RECT boxes[] = {{10, 20, 110, 80}, {5, 6, 7, 8}};
    const UINT commands[] = {30292, 30300};
    for (int k = 0; k < 2; ++k)
        source.AddLineStudy(source.CreateLineStudy(commands[k], &boxes[k]));
    ASSERT_EQ(source.LineStudies().size(), 2u);

    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        source.Serialize(out);
        // Closing hands the archive's buffered bytes to the memory file, which has to happen
        // before the rewind below.
        out.Close();
    }
    file.SeekToBegin();
    CQKMinuteFigure loaded(&area, 0, 0, 0, 0);
    {
        CArchive in(&file, CArchive::load);
        loaded.Serialize(in);
    }
    ASSERT_EQ(loaded.LineStudies().size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const auto& study = static_cast<const BoxStudy&>(*loaded.LineStudies()[static_cast<size_t>(k)]);
        EXPECT_EQ(study.m_nCommand, commands[k]);
        // The owner must be the figure that loaded the study; a pointer to the source figure would
        // dangle once that one is gone.
        EXPECT_EQ(study.m_pOwner, &loaded);
        EXPECT_TRUE(EqualRect(&study.rect, &boxes[k])) << k;
        // One placement is expected when the study is made and another after its data is read.
        // Without the second, pixel geometry would still match the rectangle used at creation.
        EXPECT_GE(study.placed, 2) << "placed again from what it read";
    }
}

TEST(LineStudyListTest, AnEmptyListLoadsNothing)
{
    FactoryScope factory;
    RECT area{0, 0, 400, 300};
    CQKMinuteFigure source(&area, 0, 0, 0, 0);
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        source.Serialize(out);
        out.Close();
    }
    // The bare list has no file header: an empty one takes 4 bytes here.
    EXPECT_EQ(file.GetLength(), 4u) << "just the count";
    file.SeekToBegin();
    CQKMinuteFigure loaded(&area, 0, 0, 0, 0);
    CArchive in(&file, CArchive::load);
    loaded.Serialize(in);
    EXPECT_TRUE(loaded.LineStudies().empty());
}

}  // namespace
