#include <gtest/gtest.h>

#include "Exceptions/Exceptions.h"
#include "Localization/Localization.h"

using namespace brik;

namespace {

// Restores every hook when a test ends, whatever it changed.
class HookSaver {
  public:
    HookSaver()
        : mVoid(internal::pCreateConverter_void),
          mNamed(internal::pCreateConverter_a),
          mLocale(internal::pCreateLocale),
          mExclusive(internal::pGetLocalizableSys_Exclusive),
          mShared(internal::pGetLocalizableSys_Shared) {}
    ~HookSaver() {
        internal::pCreateConverter_void = mVoid;
        internal::pCreateConverter_a = mNamed;
        internal::pCreateLocale = mLocale;
        internal::pGetLocalizableSys_Exclusive = mExclusive;
        internal::pGetLocalizableSys_Shared = mShared;
    }

  private:
    internal::CreateConverterVoidFn mVoid;
    internal::CreateConverterNamedFn mNamed;
    internal::CreateLocaleFn mLocale;
    internal::GetLocalizableSysFn mExclusive;
    internal::GetLocalizableSysFn mShared;
};

const char* gLastName = "unset";
I_Converter* const kConverterMark = reinterpret_cast<I_Converter*>(0x10);
I_Locale* const kLocaleMark = reinterpret_cast<I_Locale*>(0x20);

}  // namespace

TEST(LocalizationHooks, KernelInstallsEveryHookAtLoad) {
    EXPECT_NE(internal::pCreateConverter_void, nullptr);
    EXPECT_NE(internal::pCreateConverter_a, nullptr);
    EXPECT_NE(internal::pCreateLocale, nullptr);
    EXPECT_NE(internal::pGetLocalizableSys_Exclusive, nullptr);
    EXPECT_NE(internal::pGetLocalizableSys_Shared, nullptr);
    EXPECT_EQ(gDefaultSysEncoding, nullptr);
}

TEST(LocalizationHooks, ForwardersCallTheirHookOnce) {
    HookSaver saver;
    internal::pCreateConverter_void = []() { return kConverterMark; };
    internal::pCreateConverter_a = [](const char* name) {
        gLastName = name;
        return kConverterMark;
    };
    internal::pCreateLocale = [](const char* name) {
        gLastName = name;
        return kLocaleMark;
    };
    EXPECT_EQ(CreateConverter(), kConverterMark);
    EXPECT_EQ(CreateConverter("koi8-r"), kConverterMark);
    EXPECT_STREQ(gLastName, "koi8-r");
    EXPECT_EQ(CreateLocale("fr_FR"), kLocaleMark);
    EXPECT_STREQ(gLastName, "fr_FR");
}

TEST(LocalizationHooks, SystemLocalizableForwarders) {
    smart_ptr<I_Localizable> shared = GetLocalizableSys_Shared();
    smart_ptr<I_Localizable> exclusive = GetLocalizableSys_Exclusive();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(exclusive);
    EXPECT_NE(shared.get(), exclusive.get());
    EXPECT_EQ(GetLocalizableSys_Shared().get(), shared.get());
    EXPECT_EQ(GetLocalizableSys_Exclusive().get(), exclusive.get());
}

TEST(LocalizationHooks, MissingHookRaisesFeatureError) {
    HookSaver saver;
    internal::pCreateConverter_void = nullptr;
    internal::pCreateConverter_a = nullptr;
    internal::pCreateLocale = nullptr;
    internal::pGetLocalizableSys_Exclusive = nullptr;
    internal::pGetLocalizableSys_Shared = nullptr;
    auto expectFeature = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        }
    };
    expectFeature([] { CreateConverter(); });
    expectFeature([] { CreateConverter("UTF-8"); });
    expectFeature([] { CreateLocale(nullptr); });
    expectFeature([] { GetLocalizableSys_Exclusive(); });
    expectFeature([] { GetLocalizableSys_Shared(); });
}
