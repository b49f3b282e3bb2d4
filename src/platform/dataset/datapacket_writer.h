#pragma once
// Writer of the XML datapacket: every live record in storage order, null values
// left out, the file replaced atomically.
#include <functional>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "platform/dataset/record_store.h"

namespace morvane::dataset {

// Header up to and including "<ROWDATA>"; "<ROWDATA>" never starts before byte 600.
std::string DatapacketHeader(const std::vector<FieldDef>& fields);

// Appends value escaped the engine's way: markup characters as named entities,
// every control byte and every byte above 0x7E as a three-digit character reference.
void AppendEscaped(std::string& out, std::string_view value);
// The engine's form of one byte, as AppendEscaped writes it.
std::string_view EscapedByte(unsigned char c);

// The whole packet, handed to sink in pieces of a few MiB.
void WriteDatapacket(const RecordStore& store, const std::function<void(std::string_view)>& sink);

// Through the atomic writer: path is untouched on any failure, which throws
// DatasetError with the reason (read-only file, disk full, ...).
void WriteDatapacketFile(const std::string& path, const RecordStore& store,
                         const AtomicFileOptions& options = {});

}  // namespace morvane::dataset
