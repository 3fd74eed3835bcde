#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Arrays/Arrays.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {
namespace {

int gItemsDestroyed = 0;

struct I_Probe : I_Unknown {
    virtual int Tag() const = 0;
};

class Probe : public I_Probe {
  public:
    explicit Probe(int tag) : mTag(tag) {}
    ~Probe() override { ++gItemsDestroyed; }
    int Tag() const override { return mTag; }

    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Probe)
    BRIK_INTERFACE(I_Probe, 5100)
    BRIK_INTERFACE_TABLE_END()

  private:
    int mTag;
};

using ProbeArray = ArrayOfSmartPtrs<smart_ptr<I_Probe>>;

class ArraysTest : public ::testing::Test {
  protected:
    void SetUp() override { gItemsDestroyed = 0; }
};

// ---- ArrayOfSmartPtrs ----

TEST_F(ArraysTest, SmartPtrsNewArrayHasCountZeroRoomTen) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    EXPECT_EQ(array->get_Count(), 0u);
    EXPECT_EQ(array->get_Capacity(), 10u);
    EXPECT_EQ(array->get_RefsCount(), 1u);
}

TEST_F(ArraysTest, SmartPtrsRoomDoublesOnEleventhAndTwentyFirstAppend) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    smart_ptr<I_Probe> item(new Probe(1));
    struct Step {
        u32 count;
        u32 room;
    };
    const Step steps[] = {{10, 10}, {11, 20}, {20, 20}, {21, 40}, {40, 40}, {41, 80}};
    u32 appended = 0;
    for (const Step& step : steps) {
        while (appended < step.count) {
            array->AddItem(item);
            ++appended;
        }
        EXPECT_EQ(array->get_Count(), step.count);
        EXPECT_EQ(array->get_Capacity(), step.room) << "after " << step.count << " appends";
    }
    // Each slot holds one reference of its own; growth did not touch them.
    EXPECT_EQ(item->get_RefsCount(), 1u + appended);
}

TEST_F(ArraysTest, SmartPtrsNullItemStoredWithoutReferenceAndSkipped) {
    smart_ptr<I_Probe> item(new Probe(7));
    {
        smart_ptr<ProbeArray> array(new ProbeArray);
        array->AddItem(nullptr);
        array->AddItem(item);
        array->AddItem(nullptr);
        EXPECT_EQ(array->get_Count(), 3u);
        EXPECT_EQ((*array)[0], nullptr);
        EXPECT_EQ((*array)[1], item.get());
        EXPECT_EQ(array->get_ItemAt(2), nullptr);
        EXPECT_EQ(item->get_RefsCount(), 2u);
    }
    // Destruction released the one real item once and skipped the nulls.
    EXPECT_EQ(item->get_RefsCount(), 1u);
    EXPECT_EQ(gItemsDestroyed, 0);
}

TEST_F(ArraysTest, SmartPtrsDestroyingLastReferenceDestroysItems) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    array->AddItem(smart_ptr<I_Probe>(new Probe(1)));
    array->AddItem(smart_ptr<I_Probe>(new Probe(2)));
    smart_ptr<I_Probe> kept(new Probe(3));
    array->AddItem(kept);
    EXPECT_EQ(gItemsDestroyed, 0);
    array = nullptr;
    EXPECT_EQ(gItemsDestroyed, 2);
    EXPECT_EQ(kept->get_RefsCount(), 1u);
}

TEST_F(ArraysTest, SmartPtrsReserveNeverShrinksAndKeepsItems) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    smart_ptr<I_Probe> a(new Probe(1));
    array->AddItem(a);
    array->Reserve(5);
    EXPECT_EQ(array->get_Capacity(), 10u);
    array->Reserve(100);
    EXPECT_EQ(array->get_Capacity(), 100u);
    EXPECT_EQ(array->get_Count(), 1u);
    EXPECT_EQ((*array)[0], a.get());
    EXPECT_EQ(a->get_RefsCount(), 2u);
}

TEST_F(ArraysTest, SmartPtrsZeroRoomGetsTenOnFirstAppend) {
    smart_ptr<ProbeArray> array(new ProbeArray(0));
    EXPECT_EQ(array->get_Capacity(), 0u);
    array->AddItem(nullptr);
    EXPECT_EQ(array->get_Capacity(), 10u);
}

TEST_F(ArraysTest, SmartPtrsInsertRemoveKeepOrderAndReferences) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    std::vector<smart_ptr<I_Probe>> items;
    for (int i = 0; i < 4; ++i) items.emplace_back(new Probe(i));
    array->AddItem(items[1]);
    array->AddItem(items[3]);
    array->InsertItem(0, items[0]);
    array->InsertItem(2, items[2]);
    ASSERT_EQ(array->get_Count(), 4u);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ((*array)[i]->Tag(), static_cast<int>(i));
    EXPECT_EQ(array->FindItem(items[2]), 3u);

    array->RemoveItemAt(1);
    EXPECT_EQ(items[1]->get_RefsCount(), 1u);
    EXPECT_TRUE(array->RemoveItem(items[3]));
    EXPECT_FALSE(array->RemoveItem(items[3]));
    ASSERT_EQ(array->get_Count(), 2u);
    EXPECT_EQ((*array)[0]->Tag(), 0);
    EXPECT_EQ((*array)[1]->Tag(), 2);
    EXPECT_EQ(array->FindItem(items[1]), 0u);
    array->Clear();
    EXPECT_EQ(array->get_Count(), 0u);
    for (auto& item : items) EXPECT_EQ(item->get_RefsCount(), 1u);
}

TEST_F(ArraysTest, SmartPtrsBadPositionsFailWithInternalError) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    array->AddItem(nullptr);
    EXPECT_THROW(array->get_ItemAt(1), xInternalError);
    EXPECT_THROW(array->RemoveItemAt(1), xInternalError);
    EXPECT_THROW(array->InsertItem(2, nullptr), xInternalError);
    EXPECT_EQ(array->get_Count(), 1u);
}

TEST_F(ArraysTest, SmartPtrsAnswerOnlyIdentity) {
    smart_ptr<ProbeArray> array(new ProbeArray);
    EXPECT_EQ(array->QueryInterface(iid::I_Unknown), static_cast<I_Unknown*>(array.get()));
    EXPECT_EQ(array->QueryInterface(5100), nullptr);
    EXPECT_EQ(array->QueryInterface(iid::I_Value), nullptr);
}

TEST_F(ArraysTest, SmartPtrsOverPlainInterfaceType) {
    // The template also takes the item type itself.
    smart_ptr<ArrayOfSmartPtrs<I_Probe>> array(new ArrayOfSmartPtrs<I_Probe>);
    array->AddItem(smart_ptr<I_Probe>(new Probe(9)));
    EXPECT_EQ(array->get_ItemAt(0)->Tag(), 9);
    array = nullptr;
    EXPECT_EQ(gItemsDestroyed, 1);
}

// ---- Array template ----

TEST_F(ArraysTest, SimplesGrowFromTenByDoubling) {
    smart_ptr<ArrayOfSimples<u32>> array(new ArrayOfSimples<u32>);
    EXPECT_EQ(array->get_Count(), 0u);
    EXPECT_EQ(array->get_Capacity(), 10u);
    for (u32 i = 0; i < 21; ++i) {
        array->AddItem(i * 3);
        if (i == 9) {
            EXPECT_EQ(array->get_Capacity(), 10u);
        }
        if (i == 10) {
            EXPECT_EQ(array->get_Capacity(), 20u);
        }
    }
    EXPECT_EQ(array->get_Capacity(), 40u);
    for (u32 i = 0; i < 21; ++i) EXPECT_EQ((*array)[i], i * 3);
    EXPECT_EQ(array->FindItem(30u), 11u);
    EXPECT_EQ(array->FindItem(31u), 0u);
}

TEST_F(ArraysTest, SimplesInsertAtFrontAndRemoveShift) {
    smart_ptr<ArrayOfSimples<i32>> array(new ArrayOfSimples<i32>(2));
    array->AddItem(2);
    array->AddItem(3);
    array->InsertItem(0, 1);  // full: grows while inserting
    EXPECT_EQ(array->get_Capacity(), 4u);
    array->AddItem(4);
    array->RemoveItemAt(0);
    std::vector<i32> seen(array->begin(), array->end());
    EXPECT_EQ(seen, (std::vector<i32>{2, 3, 4}));
}

TEST_F(ArraysTest, SimplesAppendOwnItemWhileGrowing) {
    // The item comes from the block that is about to move.
    smart_ptr<ArrayOfSimples<u64>> array(new ArrayOfSimples<u64>(1));
    array->AddItem(77);
    array->AddItem((*array)[0]);
    EXPECT_EQ((*array)[1], 77u);
}

TEST_F(ArraysTest, ClassesDestroyItemsAndCopyThemOnGrowth) {
    smart_ptr<ArrayOfClasses<std::string>> array(new ArrayOfClasses<std::string>);
    for (int i = 0; i < 25; ++i) array->AddItem(std::string(40, static_cast<char>('a' + i)).c_str());
    array->AddItem((*array)[3]);
    array->InsertItem(1, std::string("front"));
    EXPECT_EQ(array->get_Count(), 27u);
    EXPECT_EQ((*array)[0], std::string(40, 'a'));
    EXPECT_EQ((*array)[1], "front");
    EXPECT_EQ((*array)[26], std::string(40, 'd'));
    EXPECT_TRUE(array->RemoveItem("front"));
    EXPECT_EQ(array->FindItem(std::string(40, 'b')), 2u);
}

TEST_F(ArraysTest, ClassesOfStringFindItemAnswersOneBased) {
    smart_ptr<ArrayOfClasses<String>> array(new ArrayOfClasses<String>);
    array->AddItem(String(u"alpha"));
    array->AddItem(String(u"beta"));
    EXPECT_EQ(array->FindItem(String(u"beta")), 2u);
    EXPECT_EQ(array->FindItem(String(u"gamma")), 0u);
    for (int i = 0; i < 30; ++i) array->AddItem(String(u"x"));
    EXPECT_TRUE((*array)[1] == u"beta");
}

// Copies fail on demand; the move may throw too, so growth has to copy.
struct Fragile {
    static int sCopiesLeft;
    static int sLive;
    int value;
    explicit Fragile(int v) : value(v) { ++sLive; }
    Fragile(const Fragile& other) : value(other.value) {
        if (sCopiesLeft-- == 0) throw std::runtime_error("copy failed");
        ++sLive;
    }
    Fragile(Fragile&& other) noexcept(false) : value(other.value) { ++sLive; }
    Fragile& operator=(const Fragile&) = default;
    Fragile& operator=(Fragile&&) = default;
    ~Fragile() { --sLive; }
};
int Fragile::sCopiesLeft = 0;
int Fragile::sLive = 0;

TEST_F(ArraysTest, FailedGrowthKeepsItemsAsTheyWere) {
    Fragile::sLive = 0;
    {
        smart_ptr<ArrayOfClasses<Fragile>> array(new ArrayOfClasses<Fragile>(3));
        for (int i = 0; i < 3; ++i) array->AddItem(Fragile(i));
        Fragile::sCopiesLeft = 2;  // the third copy of the move to a larger block fails
        EXPECT_THROW(array->AddItem(Fragile(3)), std::runtime_error);
        EXPECT_EQ(array->get_Count(), 3u);
        EXPECT_EQ(array->get_Capacity(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ((*array)[static_cast<u32>(i)].value, i);
        EXPECT_EQ(Fragile::sLive, 3);  // the partial copies were destroyed
        Fragile::sCopiesLeft = 1000;
        array->AddItem(Fragile(3));
        EXPECT_EQ(array->get_Capacity(), 6u);
        EXPECT_EQ((*array)[3].value, 3);
    }
    EXPECT_EQ(Fragile::sLive, 0);
}

struct Counted {
    static int sLive;
    Counted() { ++sLive; }
    ~Counted() { --sLive; }
};
int Counted::sLive = 0;

TEST_F(ArraysTest, PtrsOwnOnlyWhenMadeToOwn) {
    Counted::sLive = 0;
    Counted* borrowed = new Counted;
    {
        smart_ptr<ArrayOfPtrs<Counted*>> array(new ArrayOfPtrs<Counted*>);
        EXPECT_FALSE(array->get_OwnsItems());
        array->AddItem(borrowed);
        array->RemoveItemAt(0);
        array->AddItem(borrowed);
    }
    EXPECT_EQ(Counted::sLive, 1);  // a non-owning array freed nothing
    delete borrowed;

    {
        smart_ptr<ArrayOfPtrs<Counted*>> owning(new ArrayOfPtrs<Counted*>(10, true));
        for (int i = 0; i < 12; ++i) owning->AddItem(new Counted);
        EXPECT_EQ(Counted::sLive, 12);
        owning->RemoveItemAt(3);
        EXPECT_EQ(Counted::sLive, 11);
        owning->AddItem(nullptr);
    }
    EXPECT_EQ(Counted::sLive, 0);
}

TEST_F(ArraysTest, ArrayBadPositionsFailWithInternalError) {
    smart_ptr<ArrayOfSimples<u32>> array(new ArrayOfSimples<u32>);
    EXPECT_THROW(array->get_ItemAt(0), xInternalError);
    EXPECT_THROW(array->RemoveItemAt(0), xInternalError);
    EXPECT_THROW(array->InsertItem(1, 5u), xInternalError);
    array->InsertItem(0, 5u);
    EXPECT_EQ(array->get_ItemAt(0), 5u);
}

TEST_F(ArraysTest, ArrayAnswersOnlyIdentity) {
    smart_ptr<ArrayOfPtrs<int*>> array(new ArrayOfPtrs<int*>);
    EXPECT_EQ(array->QueryInterface(iid::I_Unknown), static_cast<I_Unknown*>(array.get()));
    EXPECT_EQ(array->QueryInterface(iid::I_ForeignPlugin), nullptr);
}

}  // namespace
}  // namespace brik
