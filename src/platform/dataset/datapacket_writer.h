#pragma once
// Writer of the XML datapacket: every live record in storage order, null values
// left out, the file replaced atomically.
#include <string>

#include "platform/dataset/record_store.h"

namespace morvane::dataset {

// Header up to and including "<ROWDATA>"; "<ROWDATA>" never starts before byte 600.
std::string DatapacketHeader(const std::vector<FieldDef>& fields);

// Appends value escaped the engine's way: markup characters as named entities,
// every control byte and every byte above 0x7E as a three-digit character reference.
void AppendEscaped(std::string& out, std::string_view value);

// Writes a temporary file beside path, flushes it to disk, then renames it over
// path. Throws DatasetError and leaves path untouched on any failure.
void WriteDatapacketFile(const std::string& path, const RecordStore& store);

}  // namespace morvane::dataset
