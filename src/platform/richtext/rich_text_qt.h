#pragma once
// The letter editor's QTextDocument and our rich document, both ways.
#include <string_view>

#include "platform/richtext/rich_document.h"

class QTextDocument;

namespace morvane::richtext {

// Replaces the content of target.
void ToTextDocument(const RichDocument& document, QTextDocument& target);
RichDocument FromTextDocument(const QTextDocument& source);
// The same for a document drawn at this width (in the units of the target's
// paint device, or of the screen without one): the words too wide for a line
// are broken where the line is full, so that laying it out takes time in
// proportion to the text.
void ToTextDocument(const RichDocument& document, QTextDocument& target, double width);

// An RTF file keeps its formatting; any other file is read as plain text
// (UTF-8 when it is valid UTF-8, else Windows-1252).
void LoadIntoTextDocument(std::string_view bytes, QTextDocument& target);

}  // namespace morvane::richtext
