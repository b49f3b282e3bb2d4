#pragma once
// Reader of the XML datapacket: field declarations from METADATA/FIELDS, one
// record per ROW, values decoded straight into the record store.
#include <string>
#include <string_view>

#include "platform/dataset/record_store.h"

namespace morvane::dataset {

// Replaces the store's fields and records with those of the packet. Throws
// DatasetError for anything it cannot read; the store is then left reset.
void ReadDatapacket(std::string_view bytes, RecordStore& store);
void ReadDatapacketFile(const std::string& path, RecordStore& store);

}  // namespace morvane::dataset
