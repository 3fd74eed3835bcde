// Database file names from one path, through the process-wide volume-file extensions.
#pragma once

#include "Strings/String.h"

namespace brik {

// Stores the four extensions in this order; a null or empty text selects the default.
void SetExtensions(const char16_t* description, const char16_t* mainData, const char16_t* blobsData,
                   const char16_t* indexData);
void SetExtensions(const char* description, const char* mainData, const char* blobsData, const char* indexData);
// ".zdb", ".dat", ".ind", ".blb" and ".tmp".
void SetDefaultExtensions();

// Fills every non-null output of the first five; `unused` is never written. A project path
// (".zsp") gets the project description extension and the default data extensions.
void MakeDbFileNames(const String& path, String* description, String* mainData, String* blobsData,
                     String* indexData, String* tmpData, String* unused = nullptr);

// True when the text has a "." after its first character.
bool HasExtension(const String& name);
// The text before the first "."; the whole text when there is none or it is the first character.
String ExtractFileName(const String& name);
// The text after the last "."; empty when there is none or it is the first character.
String ExtractFileExt(const String& name);

}  // namespace brik
