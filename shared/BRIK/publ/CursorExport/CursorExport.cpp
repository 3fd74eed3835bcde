#include "CursorExport/CursorExport.h"

#include <string>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_FldBlob.h"
#include "Strings/TextEncodings.h"
#include "Values/I_Value.h"

namespace brik::internal {

namespace {

// Recursive descent over one JSON value; depth is bounded so hostile text cannot exhaust the
// stack (too deep counts as not JSON, and the text is then quoted).
class JsonCheck {
  public:
    JsonCheck(const char16_t* p, const char16_t* end) : mP(p), mEnd(end) {}

    // Space around the value is space between tokens of the document, so it is allowed. A
    // top-level string is a text, not a value of its own: the caller quotes it like any text.
    bool Whole() {
        SkipSpace();
        if (At(u'"') || !Value(0)) return false;
        SkipSpace();
        return mP == mEnd;
    }

  private:
    static constexpr int kMaxDepth = 256;

    bool At(char16_t c) const { return mP < mEnd && *mP == c; }
    bool Digit() const { return mP < mEnd && *mP >= u'0' && *mP <= u'9'; }
    void SkipSpace() {
        while (mP < mEnd && (*mP == u' ' || *mP == u'\t' || *mP == u'\n' || *mP == u'\r')) ++mP;
    }
    bool Word(const char16_t* w) {
        const char16_t* p = mP;
        for (; *w; ++w, ++p)
            if (p == mEnd || *p != *w) return false;
        mP = p;
        return true;
    }
    bool Number() {
        if (At(u'-')) ++mP;
        if (At(u'0')) {
            ++mP;
        } else if (Digit()) {
            while (Digit()) ++mP;
        } else {
            return false;
        }
        if (At(u'.')) {
            ++mP;
            if (!Digit()) return false;
            while (Digit()) ++mP;
        }
        if (At(u'e') || At(u'E')) {
            ++mP;
            if (At(u'+') || At(u'-')) ++mP;
            if (!Digit()) return false;
            while (Digit()) ++mP;
        }
        return true;
    }
    bool StringValue() {
        ++mP;  // the opening quotation mark
        while (mP < mEnd) {
            const char16_t c = *mP++;
            if (c == u'"') return true;
            if (c < 0x20) return false;
            if (c == u'\\') {
                if (mP == mEnd) return false;
                const char16_t e = *mP++;
                if (e == u'u') {
                    for (int i = 0; i < 4; ++i, ++mP) {
                        if (mP == mEnd) return false;
                        const char16_t h = *mP;
                        const bool hex =
                            (h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F');
                        if (!hex) return false;
                    }
                } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' && e != u'n' &&
                           e != u'r' && e != u't') {
                    return false;
                }
            }
        }
        return false;
    }
    bool Value(int depth) {
        if (mP == mEnd) return false;
        switch (*mP) {
            case u'{': return Members(depth + 1, u'}', true);
            case u'[': return Members(depth + 1, u']', false);
            case u'"': return StringValue();
            case u't': return Word(u"true");
            case u'f': return Word(u"false");
            case u'n': return Word(u"null");
            default: return Number();
        }
    }
    // An object (keyed) or an array, from its opening character.
    bool Members(int depth, char16_t close, bool keyed) {
        if (depth > kMaxDepth) return false;
        ++mP;
        SkipSpace();
        if (At(close)) {
            ++mP;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (keyed) {
                if (!At(u'"') || !StringValue()) return false;
                SkipSpace();
                if (!At(u':')) return false;
                ++mP;
                SkipSpace();
            }
            if (!Value(depth)) return false;
            SkipSpace();
            if (At(u',')) {
                ++mP;
                continue;
            }
            if (At(close)) {
                ++mP;
                return true;
            }
            return false;
        }
    }

    const char16_t* mP;
    const char16_t* mEnd;
};

bool NameStart(char32_t c) {
    return c == U':' || c == U'_' || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool NameChar(char32_t c) {
    return NameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

bool IsJsonValueText(const char16_t* text, std::size_t length) {
    if (!text || length == 0) return false;
    JsonCheck check(text, text + length);
    return check.Whole();
}

std::u16string ToXmlElementName(const char16_t* name, std::size_t length) {
    std::u16string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t u = name[i];
        const bool first = out.empty();
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (name[i + 1] - 0xDC00u);
            if (first ? NameStart(c) : NameChar(c)) {
                out += u;
                out += name[i + 1];
            } else {
                out += u'_';
            }
            ++i;
            continue;
        }
        const bool isSurrogate = u >= 0xD800 && u <= 0xDFFF;
        out += (!isSurrogate && (first ? NameStart(u) : NameChar(u))) ? u : u'_';
    }
    // An element needs a name.
    if (out.empty()) out.push_back(u'_');
    return out;
}

}  // namespace brik::internal

namespace brik::zsql {

namespace {

const char16_t kCRLF[] = u"\r\n";
const char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The document under construction; made into one String at the end.
class Doc {
  public:
    Doc& Put(const char16_t* text) {
        mText.append(text);
        return *this;
    }
    Doc& Put(char16_t unit) {
        mText.push_back(unit);
        return *this;
    }
    Doc& Put(const String& text) {
        mText.append(text.c_str(), static_cast<std::size_t>(text.length()));
        return *this;
    }
    Doc& Put(const char16_t* text, std::size_t n) {
        mText.append(text, n);
        return *this;
    }
    Doc& Line(const char16_t* text) { return Put(text).Put(kCRLF); }

    // Escaped as String::addJsonEncoding does.
    Doc& Json(const char16_t* p, std::size_t n) {
        AddJsonEncoding_(p, p + n, mText);
        return *this;
    }
    Doc& Json(const String& text) { return Json(text.c_str(), static_cast<std::size_t>(text.length())); }
    Doc& QuotedJson(const String& text) { return Put(u'"').Json(text).Put(u'"'); }

    Doc& Base64(const unsigned char* data, std::size_t n) {
        mText.reserve(mText.size() + 4 * ((n + 2) / 3));
        std::size_t i = 0;
        auto put = [this](unsigned v) { mText.push_back(static_cast<char16_t>(kBase64Chars[v])); };
        for (; i + 3 <= n; i += 3) {
            const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
            put(b0 >> 2);
            put(((b0 & 3) << 4) | (b1 >> 4));
            put(((b1 & 0x0F) << 2) | (b2 >> 6));
            put(b2 & 0x3F);
        }
        if (n - i == 2) {
            const unsigned b0 = data[i], b1 = data[i + 1];
            put(b0 >> 2);
            put(((b0 & 3) << 4) | (b1 >> 4));
            put((b1 & 0x0F) << 2);
            mText.push_back(u'=');
        } else if (n - i == 1) {
            const unsigned b0 = data[i];
            put(b0 >> 2);
            put((b0 & 3) << 4);
            mText.append(u"==");
        }
        return *this;
    }

    // Two upper-case digits per byte, a space after each but a line feed after every 16th and
    // after the last.
    Doc& HexDump(const unsigned char* data, std::size_t n) {
        static const char16_t kHex[] = u"0123456789ABCDEF";
        for (std::size_t i = 0; i < n; ++i) {
            mText.push_back(kHex[data[i] >> 4]);
            mText.push_back(kHex[data[i] & 0xF]);
            mText.push_back(((i + 1) % 16 == 0 || i + 1 == n) ? u'\n' : u' ');
        }
        return *this;
    }

    Doc& Xml(const String& text) {
        String encoded;
        AddXmlEncoding_(text.c_str(), text.c_str() + text.length(), encoded);
        return Put(encoded);
    }

    String Done() const { return String(mText.data(), static_cast<int>(mText.size())); }

  private:
    std::u16string mText;
};

bool IsTextKind(u32 type) {
    return type == kTypeDate || type == kTypeTime || type == kTypeDateTime || type == kTypeString ||
           type == kTypeVarChar || type == kTypeText;
}
bool IsBinaryKind(u32 type) { return type == kTypeFixedBinary || type == kTypeVarBinary; }
bool IsEnumKind(u32 type) {
    return type == kTypeEnum || type == kTypeEnum8 || type == kTypeEnum16 || type == kTypeUserDefined;
}
bool IsBlobKind(u32 type) {
    return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

// Integers and approximate numbers: their texts are short and their buffer form equals their
// String form.
bool IsPlainNumberKind(u32 type) {
    return (type >= kTypeByte && type <= kTypeLDouble) || type == kTypeRecID || type == kTypeOID ||
           type == kTypeSerial32 || type == kTypeSerial64;
}

// Hands use the value's text; numbers go through a buffer on the stack instead of a new String.
template <class Use>
void WithText(const I_Value& value, Use use) {
    constexpr int kRoom = 127;
    char16_t local[kRoom + 1];
    const char16_t* end = IsPlainNumberKind(value.get_Type()) ? value.get_String(local, kRoom) : nullptr;
    if (end && end >= local && end - local < kRoom) {
        use(static_cast<const char16_t*>(local), static_cast<std::size_t>(end - local));
        return;
    }
    const String text = value.get_String(-1);
    use(text.c_str(), static_cast<std::size_t>(text.length()));
}

void PutQuotedText(Doc& doc, const I_Value& value) {
    WithText(value, [&doc](const char16_t* p, std::size_t n) { doc.Put(u'"').Json(p, n).Put(u'"'); });
}

// A text that is a JSON number, literal, object or array as it is; any other text (nan, inf, a
// variant's or an enumeration's text) as a JSON string, so the document stays JSON.
void PutJsonText(Doc& doc, const I_Value& value) {
    WithText(value, [&doc](const char16_t* p, std::size_t n) {
        if (internal::IsJsonValueText(p, n))
            doc.Put(p, n);
        else
            doc.Put(u'"').Json(p, n).Put(u'"');
    });
}

void PutBinaryJson(Doc& doc, const I_Value& value) {
    doc.Put(u'"').Base64(reinterpret_cast<const unsigned char*>(value.begin()), value.get_Length()).Put(u'"');
}

// A value of an SQLite or DuckDB cursor, by the value's own type.
void PutEngineValueJson(Doc& doc, const I_Value* value) {
    if (!value || value->get_IsNull()) {
        doc.Put(u"null");
        return;
    }
    const u32 type = value->get_Type();
    if (type == kTypeBoolean)
        doc.Put(value->get_Boolean() ? u"true" : u"false");
    else if (IsTextKind(type))
        PutQuotedText(doc, *value);
    else if (IsBinaryKind(type))
        PutBinaryJson(doc, *value);
    else
        PutJsonText(doc, *value);
}

// The whole data of a BLOB-kind field of a kernel cursor, read through its data face. The buffer
// lives for one record and only grows.
void PutBlobJson(Doc& doc, I_Field& field, const I_Value& value, std::vector<char>& buffer) {
    I_FldBlob* blob = QueryInterfaceAs<I_FldBlob>(&field, iid::I_FldBlob);
    if (!blob) {
        PutBinaryJson(doc, value);
        return;
    }
    const u32 size = blob->get_DataSize();
    char local[256];
    char* data = local;
    if (size > sizeof local) {
        if (buffer.size() < size) buffer.resize(size);
        data = buffer.data();
    }
    const u32 got = size ? blob->ReadData(data, size) : 0;
    doc.Put(u'"').Base64(reinterpret_cast<const unsigned char*>(data), got < size ? got : size).Put(u'"');
}

void PutKernelValueJson(Doc& doc, I_Field& field, std::vector<char>& buffer) {
    smart_ptr<I_Value> value = field.get_Value();
    if (!value || value->get_IsNull()) {
        doc.Put(u"null");
        return;
    }
    const u32 type = field.get_Type();
    if (type == kTypeBoolean)
        doc.Put(value->get_Boolean() ? u"true" : u"false");
    else if (IsTextKind(type) || IsEnumKind(type))
        PutQuotedText(doc, *value);
    else if (IsBinaryKind(type))
        PutBinaryJson(doc, *value);
    else if (IsBlobKind(type))
        PutBlobJson(doc, field, *value, buffer);
    else
        PutJsonText(doc, *value);
}

template <class Cursor>
void PutEngineFields(Doc& doc, Cursor& cursor, u32 columns) {
    doc.Put(u"\t\"fields\": [");
    for (u32 i = 0; i < columns; ++i) {
        if (i) doc.Put(u',');
        doc.QuotedJson(cursor.get_ColumnName(i));
    }
    doc.Put(u']');
}

template <class Cursor>
void PutEngineRow(Doc& doc, Cursor& cursor, u32 columns) {
    doc.Put(u"\t\t[");
    for (u32 i = 0; i < columns; ++i) {
        if (i) doc.Put(u',');
        smart_ptr<I_Value> value = cursor.get_Value(i);
        PutEngineValueJson(doc, value.get());
    }
    doc.Put(u']');
}

// Lines 4 to 7, for a cursor already on its first row.
template <class Cursor>
void PutEngineRecords(Doc& doc, Cursor& cursor, u32 columns) {
    doc.Line(u"\t\"records\": [");
    PutEngineRow(doc, cursor, columns);
    while (cursor.NextRecord()) {
        doc.Line(u",");
        PutEngineRow(doc, cursor, columns);
    }
    doc.Line(u"").Line(u"\t]");
}

template <class Cursor>
String EngineToJSON(Cursor* cursor) {
    const u32 columns = cursor ? cursor->get_ColumnCount() : 0;
    if (columns == 0) return String(u"{}");
    Doc doc;
    doc.Line(u"{");
    PutEngineFields(doc, *cursor, columns);
    if (cursor->NextRecord()) {
        doc.Line(u",");
        PutEngineRecords(doc, *cursor, columns);
    } else {
        doc.Line(u"");
    }
    return doc.Put(u'}').Done();
}

template <class Cursor>
String EngineStructureToJSON(Cursor* cursor) {
    const u32 columns = cursor ? cursor->get_ColumnCount() : 0;
    if (columns == 0) return String(u"{}");
    Doc doc;
    doc.Line(u"{");
    PutEngineFields(doc, *cursor, columns);
    return doc.Line(u"").Put(u'}').Done();
}

template <class Cursor>
String EngineDataToJSON(Cursor* cursor) {
    const u32 columns = cursor ? cursor->get_ColumnCount() : 0;
    if (columns == 0) return String(u"{}");
    Doc doc;
    doc.Line(u"{").Line(u"\t");
    if (cursor->NextRecord()) PutEngineRecords(doc, *cursor, columns);
    return doc.Put(u'}').Done();
}

// ---- XML ----

template <class Cursor>
void PutXmlStructure(Doc& doc, Cursor* cursor, const char16_t* element) {
    const u32 columns = cursor ? cursor->get_ColumnCount() : 0;
    if (cursor) doc.Put(u"\t<").Put(element).Line(u">");
    for (u32 i = 0; i < columns; ++i) {
        String name = cursor->get_ColumnName(i);
        doc.Put(u"\t\t<field name=\"").Xml(name).Line(u"\"/>");
    }
    doc.Line(u"");
    if (cursor) doc.Put(u"\t</").Put(element).Line(u">");
}

void PutXmlValue(Doc& doc, const I_Value* value) {
    if (!value || value->get_IsNull()) {
        doc.Put(u"NULL");
        return;
    }
    doc.Put(u'"');
    if (IsBinaryKind(value->get_Type()))
        doc.HexDump(reinterpret_cast<const unsigned char*>(value->begin()), value->get_Length());
    else
        doc.Xml(value->get_String(-1));
    doc.Put(u'"');
}

template <class Cursor>
void PutXmlData(Doc& doc, Cursor* cursor) {
    const u32 columns = cursor ? cursor->get_ColumnCount() : 0;
    if (cursor) doc.Line(u"\t<data>");
    if (columns > 0) {
        std::vector<std::u16string> elements;
        elements.reserve(columns);
        for (u32 i = 0; i < columns; ++i) {
            String name = cursor->get_ColumnName(i);
            elements.push_back(internal::ToXmlElementName(name.c_str(), static_cast<std::size_t>(name.length())));
        }
        while (cursor->NextRecord()) {
            doc.Line(u"\t\t<ROW>");
            for (u32 i = 0; i < columns; ++i) {
                smart_ptr<I_Value> value = cursor->get_Value(i);
                doc.Put(u"\t\t\t<").Put(elements[i].data(), elements[i].size()).Put(u'>');
                PutXmlValue(doc, value.get());
                doc.Put(u"</").Put(elements[i].data(), elements[i].size()).Line(u">");
            }
            doc.Line(u"\t\t</ROW>");
        }
    }
    doc.Line(u"");
    if (cursor) doc.Line(u"\t</data>");
}

template <class Cursor>
String EngineToXML(Cursor* cursor, const char16_t* root, bool structure, bool data, const char16_t* element) {
    Doc doc;
    doc.Put(u'<').Put(root).Line(u">");
    if (structure) PutXmlStructure(doc, cursor, element);
    if (data) PutXmlData(doc, cursor);
    doc.Put(u"</").Put(root).Line(u">");
    return doc.Done();
}

const char16_t kSqliteRoot[] = u"SqliteCursor";
const char16_t kDuckRoot[] = u"DuckDBCursor";

}  // namespace

String CursorToJSON(smart_ptr<I_Cursor> cursor) {
    if (!cursor) return String(u"{}");
    Doc doc;
    doc.Line(u"{").Line(u"\t");
    const u16 count = cursor->get_FieldCount();
    if (count > 0) {
        std::vector<smart_ptr<I_Field>> fields;
        fields.reserve(count);
        doc.Put(u"\t\"fields\": [");
        for (u16 i = 1; i <= count; ++i) {
            fields.push_back(cursor->get_Field(i));
            if (i > 1) doc.Put(u',');
            doc.QuotedJson(fields.back() ? fields.back()->get_Name() : String());
        }
        doc.Put(u']');
        std::vector<char> buffer;
        if (cursor->FirstRecord()) {
            doc.Line(u",").Line(u"\t\"records\": [");
            bool first = true;
            do {
                if (!first) doc.Line(u",");
                first = false;
                doc.Put(u"\t\t[");
                for (u16 i = 0; i < count; ++i) {
                    if (i) doc.Put(u',');
                    if (fields[i])
                        PutKernelValueJson(doc, *fields[i], buffer);
                    else
                        doc.Put(u"null");
                }
                doc.Put(u']');
            } while (cursor->NextRecord());
            doc.Line(u"").Line(u"\t]");
        } else {
            doc.Line(u"");
        }
    }
    return doc.Put(u'}').Done();
}

String CursorToJSON(smart_ptr<I_SqliteCursor> cursor) { return EngineToJSON(cursor.get()); }
String CursorToJSON(smart_ptr<I_DuckDBCursor> cursor) { return EngineToJSON(cursor.get()); }
String CursorStructureToJSON(smart_ptr<I_SqliteCursor> cursor) { return EngineStructureToJSON(cursor.get()); }
String CursorStructureToJSON(smart_ptr<I_DuckDBCursor> cursor) { return EngineStructureToJSON(cursor.get()); }
String CursorDataToJSON(smart_ptr<I_SqliteCursor> cursor) { return EngineDataToJSON(cursor.get()); }
String CursorDataToJSON(smart_ptr<I_DuckDBCursor> cursor) { return EngineDataToJSON(cursor.get()); }

String CursorToXML(smart_ptr<I_SqliteCursor> cursor) {
    return EngineToXML(cursor.get(), kSqliteRoot, true, true, u"structure");
}
String CursorToXML(smart_ptr<I_DuckDBCursor> cursor) {
    return EngineToXML(cursor.get(), kDuckRoot, true, true, u"structure");
}
String CursorStructureToXML(smart_ptr<I_SqliteCursor> cursor) {
    return EngineToXML(cursor.get(), kSqliteRoot, true, false, u"Structure");
}
String CursorStructureToXML(smart_ptr<I_DuckDBCursor> cursor) {
    return EngineToXML(cursor.get(), kDuckRoot, true, false, u"Structure");
}
String CursorDataToXML(smart_ptr<I_SqliteCursor> cursor) {
    return EngineToXML(cursor.get(), kSqliteRoot, false, true, u"structure");
}
String CursorDataToXML(smart_ptr<I_DuckDBCursor> cursor) {
    return EngineToXML(cursor.get(), kDuckRoot, false, true, u"structure");
}

}  // namespace brik::zsql
