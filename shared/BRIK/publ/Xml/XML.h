// XML: one parsed XML text, asked by XPath for a node's text or for a matrix of typed values.
#pragma once

#include <memory>

#include "Strings/String.h"
#include "Values/Json/Json.h"

namespace pugi {
class xml_document;
}

namespace brik {

class XML {
  public:
    explicit XML(const String& text);
    // Copies share one document; it goes with the last of them.
    XML(const XML& other) = default;
    XML& operator=(const XML& other) = default;
    ~XML();

    bool isValid() const { return mError.isEmpty(); }
    String get_ErrorStr() const { return mError; }

    // The text of the first node the expression selects; empty for none, an attribute or a node
    // without text. An expression pugixml cannot compile, or one that gives no node set, raises
    // pugi::xpath_exception (a std::exception).
    String get_Value(const char* xpath) const;
    // Children of the selected nodes are rows, their children cells; null when there is no row.
    smart_ptr<ValueMatrix> get_Matrix(const char* xpath) const;

  private:
    std::shared_ptr<pugi::xml_document> mDocument;
    String mError;
};

}  // namespace brik
