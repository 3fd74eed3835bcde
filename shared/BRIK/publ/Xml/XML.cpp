#include "Xml/XML.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "Values/Approximate/Value_Approximate.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik {
namespace {

// Fixed here rather than taken from pugixml, so the texts stay whatever pugixml's version says.
const char* StatusText(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_file_not_found: return "File was not found";
        case pugi::status_io_error: return "Error reading from file/stream";
        case pugi::status_out_of_memory: return "Could not allocate memory";
        case pugi::status_internal_error: return "Internal error occurred";
        case pugi::status_unrecognized_tag: return "Could not determine tag type";
        case pugi::status_bad_pi: return "Error parsing document declaration/processing instruction";
        case pugi::status_bad_comment: return "Error parsing comment";
        case pugi::status_bad_cdata: return "Error parsing CDATA section";
        case pugi::status_bad_doctype: return "Error parsing document type declaration";
        case pugi::status_bad_pcdata: return "Error parsing PCDATA section";
        case pugi::status_bad_start_element: return "Error parsing start element tag";
        case pugi::status_bad_attribute: return "Error parsing element attribute";
        case pugi::status_bad_end_element: return "Error parsing end element tag";
        case pugi::status_end_element_mismatch: return "Start-end tags mismatch";
        case pugi::status_append_invalid_root: return "Unable to append nodes: root is not an element or document";
        case pugi::status_no_document_element: return "No document element found";
        default: return "Unknown error";
    }
}

String FromUtf8(const char* text) { return String(text ? text : "", -1, "UTF-8"); }

// Number text is read in the "C" form whatever the process locale says.
double ReadDouble(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, cLocale);
}

bool SameWord(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

smart_ptr<I_Value> CellValue(const pugi::xml_node& cell) {
    const char* type = cell.attribute("Type").value();
    pugi::xml_text text = cell.text();
    if (SameWord(type, "bool")) {
        Value_bool* v = new Value_bool();
        smart_ptr<I_Value> result(v);
        const char first = text.get()[0];
        v->put_Boolean(first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y');
        return result;
    }
    if (SameWord(type, "null")) {
        smart_ptr<I_Value> result(new Value_bool_null());
        result->put_IsNull(true);
        return result;
    }
    if (SameWord(type, "integer")) {
        smart_ptr<I_Value> result(new Value_llong());
        result->put_LLong(text.as_llong(0));
        return result;
    }
    if (SameWord(type, "float")) {
        smart_ptr<I_Value> result(new Value_double());
        result->put_Double(text.empty() ? 0.0 : ReadDouble(text.get()));
        return result;
    }
    String s = FromUtf8(text.get());
    Value_string* v = new Value_string(s.length(), smart_ptr<I_Localizable>(), NatureCompare);
    smart_ptr<I_Value> result(v);
    v->put_String(s);
    return result;
}

}  // namespace

XML::XML(const String& text) : mDocument(std::make_shared<pugi::xml_document>()) {
    // pugixml reads UTF-8; the text is converted to it whatever the process's 8-bit encoding is.
    const char* bytes = text.isEmpty() ? "" : text.getBufferUtf8();
    pugi::xml_parse_result result =
        mDocument->load_buffer(bytes, std::strlen(bytes), pugi::parse_default, pugi::encoding_utf8);
    if (result.status != pugi::status_ok) mError = String(StatusText(result.status));
}

XML::~XML() = default;

String XML::get_Value(const char* xpath) const {
    if (!mDocument) return String();
    pugi::xpath_node_set nodes = mDocument->select_nodes(xpath);
    if (nodes.empty()) return String();
    pugi::xpath_node first = nodes.first();
    if (first.attribute() || !first.node()) return String();
    return FromUtf8(first.node().first_child().value());
}

smart_ptr<ValueMatrix> XML::get_Matrix(const char* xpath) const {
    smart_ptr<ValueMatrix> matrix;
    if (!mDocument) return matrix;
    pugi::xpath_node_set nodes = mDocument->select_nodes(xpath);
    for (const pugi::xpath_node& selected : nodes) {
        if (selected.attribute() || !selected.node()) continue;
        for (pugi::xml_node row : selected.node().children()) {
            smart_ptr<ValueRow> values(new ValueRow());
            for (pugi::xml_node cell : row.children()) values->AddItem(CellValue(cell).get());
            if (!matrix) matrix = smart_ptr<ValueMatrix>(new ValueMatrix());
            matrix->AddItem(values.get());
        }
    }
    return matrix;
}

}  // namespace brik
