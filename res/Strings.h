// The program's string table texts, by string id.
#pragma once

namespace res {

// Registers every text of the table with the platform's string table (once at start).
void RegisterStrings();

}  // namespace res
