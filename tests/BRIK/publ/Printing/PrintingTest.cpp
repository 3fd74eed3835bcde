#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Exceptions/Exceptions.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Printing/PrinterSystem.h"
#include "Printing/Printing.h"

namespace brik::test {
namespace {

std::u16string Units(const String& s) {
    return s.c_str() ? std::u16string(s.c_str(), static_cast<std::size_t>(s.length())) : std::u16string();
}

class FakeReport : public zsql::I_ZReport {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeReport)
    BRIK_INTERFACE(zsql::I_ZReport, ::brik::iid::I_ZReport)
    BRIK_INTERFACE_TABLE_END()

  public:
    FakeReport(bool landscape, const char16_t* paper) : mLandscape(landscape), mPaper(paper) {}
    bool get_PaperOrientationLandscape() const override { return mLandscape; }
    String get_DesignPaperFormat() const override { return String(mPaper); }

  private:
    bool mLandscape;
    const char16_t* mPaper;
};

class FakePrinters : public I_PrinterSystem {
  public:
    std::string defaultName;
    std::vector<std::string> names;
    std::map<std::string, std::map<std::string, std::string>> defaults;

    std::string DefaultPrinter() override { return defaultName; }
    std::vector<std::string> PrinterNames() override { return names; }
    bool PrinterDefaults(const std::string& name, std::map<std::string, std::string>& options) override {
        auto found = defaults.find(name);
        if (found == defaults.end()) return false;
        options = found->second;
        return true;
    }
};

class Printing : public ::testing::Test {
  protected:
    void SetUp() override {
        printers.defaults["Office"] = {{"media", "na_letter_8.5x11in"}};
        mPrevious = SetPrinterSystem(&printers);
    }
    void TearDown() override {
        SetPrinterSystem(mPrevious);
        gSendReportToPrinterFunc = nullptr;
    }

    std::unique_ptr<DEVMODEW, decltype(&std::free)> DevMode(const char16_t* printer, const PrintOptions& options) {
        return {CreatePrinterDevMode(printer, options), &std::free};
    }

    FakePrinters printers;

  private:
    I_PrinterSystem* mPrevious = nullptr;
};

PrintOptions Options(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
    PrintOptions options;
    for (const auto& [key, value] : pairs) options[String(key)] = String(value);
    return options;
}

std::map<std::u16string, std::u16string> Plain(const PrintOptions& options) {
    std::map<std::u16string, std::u16string> plain;
    for (const auto& [key, value] : options) plain[Units(key)] = Units(value);
    return plain;
}

TEST_F(Printing, OptionTextOverridesTheReportDefaults) {
    smart_ptr<zsql::I_ZReport> portrait(new FakeReport(false, u"Letter"));
    const std::map<std::u16string, std::u16string> expected = {
        {u"copies", u"2"}, {u"fit-to-page", u"no"}, {u"landscape", u"yes"}, {u"paper", u"A4"}};
    EXPECT_EQ(Plain(ParsePrintOptions(portrait, String(u"copies=2, landscape = yes ,PAPER=A4"))), expected);

    smart_ptr<zsql::I_ZReport> landscape(new FakeReport(true, u"A3"));
    const std::map<std::u16string, std::u16string> defaults = {
        {u"copies", u"1"}, {u"fit-to-page", u"no"}, {u"landscape", u"yes"}, {u"paper", u"A3"}, {u"x", u""}};
    EXPECT_EQ(Plain(ParsePrintOptions(landscape, String(u",copies=1,,=ignored, no equals ,x=\u2003"))), defaults);

    EXPECT_TRUE(ParsePrintOptions(smart_ptr<zsql::I_ZReport>(), String(u"copies=2")).empty());
}

struct DevModeCase {
    const char* what;
    std::vector<std::pair<const char16_t*, const char16_t*>> options;
    i16 DEVMODEW::*field;
    i16 expected;
    u32 flagsAdded;
};

TEST_F(Printing, OptionsSetTheDeviceModeFields) {
    const DevModeCase cases[] = {
        {"only yes counts", {{u"landscape", u"Yes"}}, &DEVMODEW::dmOrientation, 1, 0},
        {"landscape", {{u"landscape", u"yes"}}, &DEVMODEW::dmOrientation, 2, 0},
        {"a4", {{u"paper", u"A4"}}, &DEVMODEW::dmPaperSize, 9, 0},
        {"envelope", {{u"paper", u"Envelope"}}, &DEVMODEW::dmPaperSize, 36, 0},
        {"b4 jis", {{u"paper", u"b4 (jis)"}}, &DEVMODEW::dmPaperSize, 12, 0},
        {"b4 iso", {{u"paper", u"b4 (iso)"}}, &DEVMODEW::dmPaperSize, 42, 0},
        {"unknown paper keeps the printer's", {{u"paper", u"napkin"}}, &DEVMODEW::dmPaperSize, 1, 0},
        {"papersize wins", {{u"papersize", u"5"}, {u"paper", u"a4"}}, &DEVMODEW::dmPaperSize, 5, 0},
        {"paperlength", {{u"paperlength", u"297"}}, &DEVMODEW::dmPaperLength, 2970, DM_PAPERLENGTH},
        {"paperwidth", {{u"paperwidth", u"210.04"}}, &DEVMODEW::dmPaperWidth, 2100, DM_PAPERWIDTH},
        {"too long a page is cut", {{u"paperlength", u"1e9"}}, &DEVMODEW::dmPaperLength, 32767, DM_PAPERLENGTH},
        {"duplex landscape", {{u"duplex", u"yes"}, {u"landscape", u"yes"}}, &DEVMODEW::dmDuplex, 3, 0},
        {"duplex portrait", {{u"duplex", u"yes"}}, &DEVMODEW::dmDuplex, 2, 0},
        {"simplex", {{u"duplex", u"no"}}, &DEVMODEW::dmDuplex, 1, 0},
        {"colour", {{u"color", u"yes"}}, &DEVMODEW::dmColor, 2, 0},
        {"collate", {{u"collate", u"yes"}}, &DEVMODEW::dmCollate, 1, 0},
        {"copies", {{u"copies", u"3"}}, &DEVMODEW::dmCopies, 3, 0},
        {"quality", {{u"printquality", u"600"}}, &DEVMODEW::dmPrintQuality, 600, 0},
        {"scaling", {{u"scaling", u"80"}}, &DEVMODEW::dmScale, 80, 0},
        {"source", {{u"papersource", u"7"}}, &DEVMODEW::dmDefaultSource, 7, 0},
    };
    auto plain = DevMode(u"Office", PrintOptions());
    ASSERT_TRUE(plain);
    for (const DevModeCase& c : cases) {
        PrintOptions options;
        for (const auto& [key, value] : c.options) options[String(key)] = String(value);
        auto mode = DevMode(u"Office", options);
        ASSERT_TRUE(mode) << c.what;
        EXPECT_EQ((*mode).*(c.field), c.expected) << c.what;
        EXPECT_EQ(mode->dmFields, plain->dmFields | c.flagsAdded) << c.what;
    }
}

TEST_F(Printing, DeviceModeStartsFromThePrinterDefaults) {
    printers.defaults["Lab"] = {{"copies", "2"},
                                {"orientation-requested", "4"},
                                {"sides", "two-sided-long-edge"},
                                {"print-color-mode", "monochrome"},
                                {"multiple-document-handling", "separate-documents-collated-copies"},
                                {"print-quality", "5"},
                                {"media", "iso_a5_148x210mm"}};
    auto mode = DevMode(u"Lab", PrintOptions());
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->dmCopies, 2);
    EXPECT_EQ(mode->dmOrientation, 2);
    EXPECT_EQ(mode->dmDuplex, 2);
    EXPECT_EQ(mode->dmColor, 1);
    EXPECT_EQ(mode->dmCollate, 1);
    EXPECT_EQ(mode->dmPrintQuality, -4);
    EXPECT_EQ(mode->dmPaperSize, 11);
    EXPECT_EQ(mode->dmScale, 100);
    EXPECT_EQ(mode->dmFields, DM_COPIES | DM_ORIENTATION | DM_DUPLEX | DM_SCALE | DM_COLOR | DM_COLLATE |
                                  DM_PRINTQUALITY | DM_PAPERSIZE);
    // Landscape by the printer's own default: duplex turns on the short edge.
    auto duplex = DevMode(u"Lab", Options({{u"duplex", u"yes"}}));
    EXPECT_EQ(duplex->dmDuplex, 3);

    // A size the paper codes lack goes by its measures.
    printers.defaults["Photo"] = {{"media", "om_photo-10x15_100x150mm"}};
    auto photo = DevMode(u"Photo", PrintOptions());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->dmPaperSize, 256);
    EXPECT_EQ(photo->dmPaperWidth, 1000);
    EXPECT_EQ(photo->dmPaperLength, 1500);
    EXPECT_EQ(photo->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
}

TEST_F(Printing, NoDeviceModeForANullOrUnknownPrinter) {
    EXPECT_EQ(CreatePrinterDevMode(nullptr, PrintOptions()), nullptr);
    EXPECT_EQ(CreatePrinterDevMode(u"Nowhere", Options({{u"copies", u"2"}})), nullptr);
}

TEST_F(Printing, DefaultPrinterComesFirstThenTheSystemOrder) {
    printers.names = {"Lab", "Office", "\xc3\x89tage", "Photo"};
    printers.defaultName = "\xc3\x89tage";
    EXPECT_EQ(Units(GetDefaultSystemPrinter()), u"\u00c9tage");
    smart_ptr<ArrayOfClasses<String>> names = GetPrintersNames();
    ASSERT_EQ(names->get_Count(), 4u);
    EXPECT_EQ(Units((*names)[0]), u"\u00c9tage");
    EXPECT_EQ(Units((*names)[1]), u"Lab");
    EXPECT_EQ(Units((*names)[2]), u"Office");
    EXPECT_EQ(Units((*names)[3]), u"Photo");

    printers.names.clear();
    printers.defaultName.clear();
    EXPECT_EQ(GetPrintersNames()->get_Count(), 0u);
    EXPECT_TRUE(GetDefaultSystemPrinter().isEmpty());
}

struct PrintCall {
    int calls = 0;
    zsql::I_ZReport* report = nullptr;
    std::u16string printer;
    std::u16string options;
    u32 first = 0;
    u32 last = 0;
    bool underEngineLock = false;
};
PrintCall gCall;

int RecordingPrinter(smart_ptr<zsql::I_ZReport> report, const String& printer, const String& options, u32 first,
                     u32 last) {
    ++gCall.calls;
    gCall.report = report.get();
    gCall.printer = Units(printer);
    gCall.options = Units(options);
    gCall.first = first;
    gCall.last = last;
    gCall.underEngineLock = gIsGlobalLockTaken.get();
    return 42;
}

TEST_F(Printing, SendingNeedsTheReportEnginesPrintingFunction) {
    smart_ptr<zsql::I_ZReport> report(new FakeReport(false, u"A4"));
    try {
        SendReportToPrinter(report, String(u"Office"), String(u"copies=1"), 1, 2);
        FAIL() << "no printing function installed";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x95515u);
        EXPECT_EQ(Units(e.get_Param(1)), u"You need ZReport library to print locally report from Zelora Server on Windows");
    }
    EXPECT_EQ(SendReportToPrinter(smart_ptr<zsql::I_ZReport>(), String(u"Office"), String(), 0, 0), 0);

    gCall = PrintCall();
    gSendReportToPrinterFunc = &RecordingPrinter;
    EXPECT_EQ(SendReportToPrinter(report, String(u"Office"), String(u"copies=1"), 3, 0), 42);
    EXPECT_EQ(gCall.calls, 1);
    EXPECT_EQ(gCall.report, report.get());
    EXPECT_EQ(gCall.printer, u"Office");
    EXPECT_EQ(gCall.options, u"copies=1");
    EXPECT_EQ(gCall.first, 3u);
    EXPECT_EQ(gCall.last, 0u);
    EXPECT_TRUE(gCall.underEngineLock);
    EXPECT_FALSE(gIsGlobalLockTaken.get());
    EXPECT_EQ(report->get_RefsCount(), 1u);

    EXPECT_EQ(SendReportToPrinter(smart_ptr<zsql::I_ZReport>(), String(u"Office"), String(), 0, 0), 0);
    EXPECT_EQ(gCall.calls, 1);
}

// The real CUPS seam: without a scheduler (as here) no printer, no default and no device mode; with
// one, the default still comes first.
TEST(PrintingOnCups, AnswersWithOrWithoutAScheduler) {
    smart_ptr<ArrayOfClasses<String>> names = GetPrintersNames();
    ASSERT_TRUE(names);
    const String defaultName = GetDefaultSystemPrinter();
    if (names->get_Count() > 0 && !defaultName.isEmpty()) {
        EXPECT_EQ(Units((*names)[0]), Units(defaultName));
    }
    if (names->get_Count() == 0) {
        EXPECT_TRUE(defaultName.isEmpty());
    }
    EXPECT_EQ(CreatePrinterDevMode(u"zelora-no-such-printer-7f3e", PrintOptions()), nullptr);
}

}  // namespace
}  // namespace brik::test
