// Printer services of the report engine and the server: printer names, print options, device modes
// and the hand-over of a report to the report engine's printing function.
#pragma once

#include <map>

#include "Arrays/Array.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_ZReport.h"
#include "Strings/String.h"

namespace brik {

// Keys are lower case after parsing.
using PrintOptions = std::map<String, String>;

// The printer settings of a device mode, with the field names, widths and codes of Windows'.
struct DEVMODEW {
    u32 dmFields;
    i16 dmOrientation;
    i16 dmPaperSize;
    i16 dmPaperLength;
    i16 dmPaperWidth;
    i16 dmScale;
    i16 dmCopies;
    i16 dmDefaultSource;
    i16 dmPrintQuality;
    i16 dmColor;
    i16 dmDuplex;
    i16 dmCollate;
};

// dmFields bits.
inline constexpr u32 DM_ORIENTATION = 0x00000001;
inline constexpr u32 DM_PAPERSIZE = 0x00000002;
inline constexpr u32 DM_PAPERLENGTH = 0x00000004;
inline constexpr u32 DM_PAPERWIDTH = 0x00000008;
inline constexpr u32 DM_SCALE = 0x00000010;
inline constexpr u32 DM_COPIES = 0x00000100;
inline constexpr u32 DM_DEFAULTSOURCE = 0x00000200;
inline constexpr u32 DM_PRINTQUALITY = 0x00000400;
inline constexpr u32 DM_COLOR = 0x00000800;
inline constexpr u32 DM_DUPLEX = 0x00001000;
inline constexpr u32 DM_COLLATE = 0x00008000;

using SendReportToPrinterFunc = int (*)(smart_ptr<zsql::I_ZReport> report, const String& printer,
                                        const String& options, u32 firstPage, u32 lastPage);

// Null until the report engine installs its printing function.
extern SendReportToPrinterFunc gSendReportToPrinterFunc;

// Empty when there is no default printer.
String GetDefaultSystemPrinter();
// The default printer first, then the others in the system's order; empty when there is none.
smart_ptr<ArrayOfClasses<String>> GetPrintersNames();
// The report's defaults ("fit-to-page", "landscape", "paper") overridden by the "key=value" items of
// the comma-separated text; empty for a null report.
PrintOptions ParsePrintOptions(smart_ptr<zsql::I_ZReport> report, const String& options);
// The printer's defaults with the options applied; malloc'd (free it), null for a null or unknown
// printer.
DEVMODEW* CreatePrinterDevMode(const char16_t* printerName, const PrintOptions& options);
// The installed printing function's result; 0 for a null report. Without a printing function it
// raises xFeatureError 0x95515.
int SendReportToPrinter(smart_ptr<zsql::I_ZReport> report, const String& printer, const String& options,
                        u32 firstPage, u32 lastPage);

}  // namespace brik
