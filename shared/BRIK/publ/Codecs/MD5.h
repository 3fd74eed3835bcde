// MD5 digest of a text as 32 upper-case hexadecimal digits. User passwords are stored as such
// digests, so the bytes hashed are part of the stored format.
#pragma once

namespace brik {

class String;

// Hashes the first length() bytes of the text's 8-bit form (never past that form's end) and
// writes exactly 32 bytes to out, no terminator.
void GetMD5(const String& text, unsigned char* out);

// The RFC 1321 digest of length bytes as 16 raw bytes.
void GetMD5OfBytes(const void* data, unsigned long long length, unsigned char digest[16]);

}  // namespace brik
