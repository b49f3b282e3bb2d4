#pragma once
// importDbaseButton: a new database from a dBase table. The open database, its
// filter and a waiting search stay as they are.
#include "base/interaction.h"
#include "base/progress.h"
#include "exchange/exchange_result.h"

namespace morvane::exchange {

// The table's first 22 field names (cut to 15 bytes) become the labels, the
// values of its first 23 fields F01..F23; deleted records are left out.
ImportResult ImportDbase(const ImportRequest& request, Interaction& ui, Progress& progress);

}  // namespace morvane::exchange
