#include "Printing/Printing.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <cups/cups.h>

#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"
#include "Printing/PrinterSystem.h"
#include "Strings/UnicodeNumbers.h"

namespace brik {

SendReportToPrinterFunc gSendReportToPrinterFunc = nullptr;

namespace {

constexpr i16 kPaperUser = 256;  // DMPAPER_USER: the size is in dmPaperWidth and dmPaperLength

String FromUtf8(const std::string& text) { return String(text.c_str(), -1, "UTF-8"); }

const char16_t* Units(const String& text) {
    const char16_t* units = text.isEmpty() ? nullptr : text.c_str();
    return units ? units : u"";
}

// Lower-case paper name -> Windows paper code; a name met twice keeps its first code.
const std::map<std::string, i16>& PaperNames() {
    static const std::map<std::string, i16> names = [] {
        static const struct {
            i16 code;
            const char* name;
        } kPairs[] = {
            {1, "letter"},          {2, "letter small"},      {3, "tabloid"},          {4, "ledger"},
            {5, "legal"},           {6, "statement"},         {7, "executive"},        {8, "a3"},
            {9, "a4"},              {10, "a4 small"},         {11, "a5"},              {12, "b4"},
            {12, "b4 (jis)"},       {13, "b5"},               {13, "b5 (jis)"},        {14, "folio"},
            {15, "quarto"},         {16, "10 x 14"},          {16, "10x14"},           {17, "11 x 17"},
            {17, "11x17"},          {18, "note"},             {19, "envelope #9"},     {20, "envelope #10"},
            {21, "envelope #11"},   {22, "envelope #12"},     {23, "envelope #14"},    {24, "c"},
            {25, "d"},              {26, "e"},                {27, "envelope dl"},     {28, "envelope c5"},
            {29, "envelope c3"},    {30, "envelope c4"},      {31, "envelope c6"},     {32, "envelope c65"},
            {33, "envelope b4"},    {34, "envelope b5"},      {35, "envelope b6"},     {36, "envelope"},
            {37, "envelope monarch"}, {37, "monarch"},        {39, "fanfold"},         {42, "b4 (iso)"},
            {43, "japanese postcard"}, {44, "9 x 11"},        {44, "9x11"},            {45, "10 x 11"},
            {45, "10x11"},          {46, "15 x 11"},          {46, "15x11"},           {47, "envelope invite"},
            {50, "letter extra"},   {51, "legal extra"},      {52, "tabloid extra"},   {53, "a4 extra"},
            {60, "a4 plus"},        {66, "a2"},               {70, "a6"},              {90, "12 x 11"},
            {90, "12x11"},
        };
        std::map<std::string, i16> map;
        for (const auto& pair : kPairs) map.emplace(pair.name, pair.code);
        return map;
    }();
    return names;
}

// Paper codes of the sizes CUPS media names come in, in hundredths of a millimetre.
i16 PaperCodeOfSize(int width, int length) {
    static const struct {
        i16 code;
        int width;
        int length;
    } kSizes[] = {
        {1, 21590, 27940},  {3, 27940, 43180},  {5, 21590, 35560},  {6, 13970, 21590}, {7, 18415, 26670},
        {8, 29700, 42000},  {9, 21000, 29700},  {11, 14800, 21000}, {12, 25700, 36400}, {13, 18200, 25700},
        {14, 21590, 33020}, {20, 10478, 24130}, {27, 11000, 22000}, {28, 16200, 22900}, {34, 17600, 25000},
        {37, 9843, 19050},  {42, 25000, 35300}, {66, 42000, 59400}, {70, 10500, 14800},
    };
    for (const auto& size : kSizes)
        if (std::abs(size.width - width) <= 100 && std::abs(size.length - length) <= 100) return size.code;
    return 0;
}

i16 Clamp16(long long value) {
    if (value < -32768) return -32768;
    if (value > 32767) return 32767;
    return static_cast<i16>(value);
}

i16 Int16Of(const std::string& text) { return Clamp16(std::strtoll(text.c_str(), nullptr, 10)); }

// A page length or width in tenths of a millimetre; a size that cannot fit 16 bits is cut to the range.
i16 TenthsOfMillimetre(double millimetres) {
    const double tenths = std::round(millimetres * 10.0);
    if (std::isnan(tenths)) return 0;
    if (tenths <= -32768.0) return -32768;
    if (tenths >= 32767.0) return 32767;
    return static_cast<i16>(tenths);
}

void ApplyMedia(DEVMODEW& mode, const std::string& media) {
    const pwg_media_t* size = pwgMediaForPWG(media.c_str());
    if (!size) size = pwgMediaForLegacy(media.c_str());
    if (!size) size = pwgMediaForPPD(media.c_str());
    if (!size) return;
    const i16 code = PaperCodeOfSize(size->width, size->length);
    mode.dmFields |= DM_PAPERSIZE;
    if (code) {
        mode.dmPaperSize = code;
        return;
    }
    mode.dmPaperSize = kPaperUser;
    mode.dmPaperWidth = Clamp16((size->width + 5) / 10);
    mode.dmPaperLength = Clamp16((size->length + 5) / 10);
    mode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
}

// What a printer gives before any option: one portrait simplex copy at full scale, then the CUPS
// destination's own defaults.
void FillFromDestination(DEVMODEW& mode, const std::map<std::string, std::string>& defaults) {
    mode.dmCopies = 1;
    mode.dmOrientation = 1;
    mode.dmDuplex = 1;
    mode.dmScale = 100;
    mode.dmFields = DM_COPIES | DM_ORIENTATION | DM_DUPLEX | DM_SCALE;
    auto value = [&defaults](const char* key) -> const std::string* {
        auto found = defaults.find(key);
        return found == defaults.end() ? nullptr : &found->second;
    };
    if (const std::string* copies = value("copies")) mode.dmCopies = Int16Of(*copies);
    if (const std::string* orientation = value("orientation-requested")) {
        const i16 ipp = Int16Of(*orientation);  // 3 portrait, 4 landscape, 5 reverse landscape, 6 reverse portrait
        if (ipp == 4 || ipp == 5) mode.dmOrientation = 2;
        if (ipp == 3 || ipp == 6) mode.dmOrientation = 1;
    }
    if (const std::string* sides = value("sides")) {
        if (*sides == "one-sided") mode.dmDuplex = 1;
        if (*sides == "two-sided-long-edge") mode.dmDuplex = 2;
        if (*sides == "two-sided-short-edge") mode.dmDuplex = 3;
    }
    if (const std::string* color = value("print-color-mode")) {
        if (*color == "color") mode.dmColor = 2;
        if (*color == "monochrome") mode.dmColor = 1;
        if (mode.dmColor) mode.dmFields |= DM_COLOR;
    }
    if (const std::string* handling = value("multiple-document-handling")) {
        if (*handling == "separate-documents-collated-copies") mode.dmCollate = 1;
        mode.dmFields |= DM_COLLATE;
    }
    if (const std::string* quality = value("print-quality")) {
        const i16 ipp = Int16Of(*quality);  // 3 draft, 4 normal, 5 high
        if (ipp >= 3 && ipp <= 5) {
            static const i16 kResolution[] = {-1, -3, -4};  // DMRES_DRAFT, DMRES_MEDIUM, DMRES_HIGH
            mode.dmPrintQuality = kResolution[ipp - 3];
            mode.dmFields |= DM_PRINTQUALITY;
        }
    }
    if (const std::string* media = value("media")) ApplyMedia(mode, *media);
}

bool IsYes(const String& text) { return text == "yes"; }

// 16-bit fields keep the low 16 bits of the number, as a short does.
i16 Int16Text(const String& text) { return static_cast<i16>(u_utoll(Units(text))); }

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void ApplyOptions(DEVMODEW& mode, const PrintOptions& options) {
    auto value = [&options](const char16_t* key) -> const String* {
        auto found = options.find(String(key));
        return found == options.end() ? nullptr : &found->second;
    };
    if (const String* color = value(u"color")) mode.dmColor = IsYes(*color) ? 2 : 1;
    if (const String* collate = value(u"collate")) mode.dmCollate = IsYes(*collate) ? 1 : 0;
    if (const String* copies = value(u"copies")) mode.dmCopies = Int16Text(*copies);
    if (const String* landscape = value(u"landscape")) mode.dmOrientation = IsYes(*landscape) ? 2 : 1;
    if (const String* duplex = value(u"duplex")) mode.dmDuplex = IsYes(*duplex) ? (mode.dmOrientation == 2 ? 3 : 2) : 1;
    if (const String* paperSize = value(u"papersize")) {
        mode.dmPaperSize = Int16Text(*paperSize);
    } else if (const String* paper = value(u"paper")) {
        const std::string name = LowerAscii(paper->isEmpty() ? std::string() : std::string(paper->getBufferUtf8()));
        auto known = PaperNames().find(name);
        if (known != PaperNames().end()) mode.dmPaperSize = known->second;
    }
    if (const String* length = value(u"paperlength")) {
        mode.dmPaperLength = TenthsOfMillimetre(u_utof(Units(*length)));
        mode.dmFields |= DM_PAPERLENGTH;
    }
    if (const String* width = value(u"paperwidth")) {
        mode.dmPaperWidth = TenthsOfMillimetre(u_utof(Units(*width)));
        mode.dmFields |= DM_PAPERWIDTH;
    }
    if (const String* quality = value(u"printquality")) mode.dmPrintQuality = Int16Text(*quality);
    if (const String* scaling = value(u"scaling")) mode.dmScale = Int16Text(*scaling);
    if (const String* source = value(u"papersource")) mode.dmDefaultSource = Int16Text(*source);
}

}  // namespace

String GetDefaultSystemPrinter() { return FromUtf8(GetPrinterSystem().DefaultPrinter()); }

smart_ptr<ArrayOfClasses<String>> GetPrintersNames() {
    GlobalEngineLocker lock;
    smart_ptr<ArrayOfClasses<String>> names(new ArrayOfClasses<String>());
    const std::string defaultName = GetPrinterSystem().DefaultPrinter();
    for (const std::string& name : GetPrinterSystem().PrinterNames()) {
        if (name.empty()) continue;
        if (name == defaultName)
            names->InsertItem(0, FromUtf8(name));
        else
            names->AddItem(FromUtf8(name));
    }
    return names;
}

PrintOptions ParsePrintOptions(smart_ptr<zsql::I_ZReport> report, const String& options) {
    PrintOptions map;
    if (!report) return map;
    map[String(u"fit-to-page")] = String(u"no");
    map[String(u"landscape")] = String(report->get_PaperOrientationLandscape() ? u"yes" : u"no");
    map[String(u"paper")] = report->get_DesignPaperFormat();
    const i32 length = options.length();
    i32 start = 0;
    while (start <= length) {
        i32 comma = options.find(u',', start);
        if (comma < 0) comma = length;
        String item = options.mid(start, comma - start);
        item.trim();
        const i32 equals = item.find(u'=', 0);
        if (equals >= 1) {
            String key = item.mid(0, equals);
            key.trim();
            key.toLower();
            String value = item.mid(equals + 1);
            value.trim();
            map[key] = value;
        }
        start = comma + 1;
    }
    return map;
}

DEVMODEW* CreatePrinterDevMode(const char16_t* printerName, const PrintOptions& options) {
    if (!printerName) return nullptr;
    const String name(printerName);
    std::map<std::string, std::string> defaults;
    if (!GetPrinterSystem().PrinterDefaults(name.isEmpty() ? std::string() : std::string(name.getBufferUtf8()),
                                            defaults))
        return nullptr;
    DEVMODEW* mode = static_cast<DEVMODEW*>(std::calloc(1, sizeof(DEVMODEW)));
    if (!mode) return nullptr;
    FillFromDestination(*mode, defaults);
    ApplyOptions(*mode, options);
    return mode;
}

int SendReportToPrinter(smart_ptr<zsql::I_ZReport> report, const String& printer, const String& options,
                        u32 firstPage, u32 lastPage) {
    if (!report) return 0;
    GlobalEngineLocker lock;
    if (!gSendReportToPrinterFunc)
        throw xFeatureError(ERR_REPORT_PRINTER,
                            u"You need ZReport library to print locally report from Zelora Server on Windows");
    return gSendReportToPrinterFunc(report, printer, options, firstPage, lastPage);
}

}  // namespace brik
