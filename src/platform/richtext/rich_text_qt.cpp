/*
 * Carries formatted text between RichDocument and QTextDocument, and loads the bytes of a file
 * into the latter. Bytes that look like RTF go through the RTF reader and ToTextDocument; others
 * are decoded and set as plain text. Both ways of filling a document hold its layout back until
 * the content is in. The overload with a width first breaks long words, measured with the target's
 * default font and paint device, and then fills the target like the other.
 */
#include "platform/richtext/rich_text_qt.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QSizeF>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <map>
#include <memory>

#include "base/text_codec.h"
#include "platform/richtext/long_words.h"
#include "platform/richtext/rtf_reader.h"

namespace morvane::richtext {
namespace {

Qt::Alignment ToQt(Alignment align) {
    switch (align) {
        case Alignment::Right:
            return Qt::AlignRight;
        case Alignment::Centre:
            return Qt::AlignHCenter;
        case Alignment::Justify:
            return Qt::AlignJustify;
        case Alignment::Left:
            break;
    }
    // Outside the switch, so that a value beyond the enumerators gives left as well.
    return Qt::AlignLeft;
}

Alignment FromQt(Qt::Alignment align) {
    if (align & Qt::AlignRight) return Alignment::Right;
    if (align & Qt::AlignHCenter) return Alignment::Centre;
    if (align & Qt::AlignJustify) return Alignment::Justify;
    // Also the result when no horizontal flag is set.
    return Alignment::Left;
}

QTextCharFormat ToQt(const CharFormat& format) {
    QTextCharFormat out;
    if (!format.Font.empty()) out.setFontFamilies({QString::fromStdString(format.Font)});
    // 21 half-points give 10.5 pt.
    out.setFontPointSize(format.HalfPoints / 2.0);
    out.setFontWeight(format.Bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(format.Italic);
    out.setFontUnderline(format.Underline);
    if (format.Colour)
        out.setForeground(QColor(format.Colour->Red, format.Colour->Green, format.Colour->Blue));
    return out;
}

CharFormat FromQt(const QTextCharFormat& format, const QFont& defaultFont) {
    CharFormat out;
    // Takes from the default font what the format leaves unset, so text without a family of its
    // own gets the default one's name.
    QFont font = format.font().resolve(defaultFont);
    out.Font = font.family().toStdString();
    double points = font.pointSizeF();
    // A font sized in pixels reports a point size of -1 and falls back to 24 half-points, 12 pt.
    // Rounding brings 10.5 pt back as 21.
    out.HalfPoints = points > 0 ? static_cast<int>(std::lround(points * 2)) : 24;
    out.Bold = font.bold();
    out.Italic = font.italic();
    out.Underline = font.underline();
    // Without a brush no colour was set; Colour then stays empty, and the text keeps the automatic
    // colour.
    if (format.foreground().style() != Qt::NoBrush) {
        QColor colour = format.foreground().color();
        out.Colour = Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                         static_cast<std::uint8_t>(colour.blue())};
    }
    return out;
}

// Holds the layout of a document back while it is filled, and lays it out
// afresh afterwards. Following the insertions lays out the whole text; a new
// layout goes only as far as what is drawn or shown. Qt's layout also slows
// to a halt on a text taller than about 8 million device pixels (200,000
// lines at 600 dpi), which a letter's body never prints.
class LayoutAfterwards {
public:
    explicit LayoutAfterwards(QTextDocument& target) : target_(target), pageSize_(target.pageSize()) {
        // A layout ignores every change to a document of no size.
        target_.setPageSize(QSizeF(0, 0));
    }
    // Putting the page size back starts the new layout, so the object has to live until the
    // filling is done.
    ~LayoutAfterwards() { target_.setPageSize(pageSize_); }
    LayoutAfterwards(const LayoutAfterwards&) = delete;
    LayoutAfterwards& operator=(const LayoutAfterwards&) = delete;

private:
    QTextDocument& target_;
    QSizeF pageSize_;
};

}  // namespace

void ToTextDocument(const RichDocument& document, QTextDocument& target) {
    const LayoutAfterwards layout(target);
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& paragraph : document.Paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(ToQt(paragraph.Align));
        if (first) {
            // A cleared document still has one empty block. The first paragraph takes it over;
            // inserting a block here would leave an empty line at the top.
            cursor.setBlockFormat(block);
        } else {
            // The new block starts in the format of its first run; an empty paragraph has none and
            // goes on with the format before it.
            QTextCharFormat carried =
                paragraph.Runs.empty() ? cursor.charFormat() : ToQt(paragraph.Runs.front().Format);
            cursor.insertBlock(block, carried);
        }
        first = false;
        for (const TextRun& run : paragraph.Runs) {
            cursor.insertText(QString::fromUtf8(run.Text.data(), static_cast<qsizetype>(run.Text.size())),
                              ToQt(run.Format));
        }
    }
    cursor.endEditBlock();
    // Filling sets the modified flag; the text just loaded is to count as unchanged.
    target.setModified(false);
}

void ToTextDocument(const RichDocument& document, QTextDocument& target, double width) {
    const QAbstractTextDocumentLayout* layout = target.documentLayout();
    QPaintDevice* device = layout ? layout->paintDevice() : nullptr;
    const QFont defaultFont = target.defaultFont();
    // The runs of one format are measured with the same metrics.
    std::map<const CharFormat*, std::unique_ptr<QFontMetricsF>> metrics;
    const auto advance = [&](const CharFormat& format, char32_t c) {
        // The key is the address of a run's format, so two runs of equal format get an entry each.
        // This needs BreakLongWords to pass the formats of the document itself and not copies, and
        // the document to stay unchanged meanwhile.
        std::unique_ptr<QFontMetricsF>& slot = metrics[&format];
        if (!slot) slot = std::make_unique<QFontMetricsF>(ToQt(format).font().resolve(defaultFont), device);
        if (c < 0x10000) return slot->horizontalAdvance(QChar(static_cast<char16_t>(c)));
        // Beyond U+FFFF a character takes two UTF-16 units and does not fit one QChar.
        return slot->horizontalAdvance(QString::fromUcs4(&c, 1));
    };
    // A little room for what measuring character by character leaves out (kerning, shaping).
    ToTextDocument(BreakLongWords(document, width * 0.97, advance), target);
}

RichDocument FromTextDocument(const QTextDocument& source) {
    RichDocument document;
    // An empty block becomes a paragraph without runs.
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        Paragraph& paragraph = document.Paragraphs.emplace_back();
        paragraph.Align = FromQt(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QByteArray text = fragment.text().toUtf8();
            // Qt may split text over properties that CharFormat does not hold; such fragments come
            // out with equal formats and are joined again here.
            AppendText(paragraph, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                       FromQt(fragment.charFormat(), source.defaultFont()));
        }
    }
    return document;
}

void LoadIntoTextDocument(std::string_view bytes, QTextDocument& target) {
    if (LooksLikeRtf(bytes)) {
        ToTextDocument(ReadRtf(bytes), target);
        return;
    }
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Taken off before either decoding, so the mark does not become text.
    if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the file an error; otherwise the decoder
    // would wait for the rest in another call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    // One invalid sequence sends the whole file through the other decoding: 0xE9 followed by a
    // space is not UTF-8, so the text is read again from the raw bytes.
    if (utf8.hasError()) {
        std::string converted =
            AnsiToUtf8(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
        text = QString::fromStdString(converted);
    }
    // The RTF branch above has its own holder inside ToTextDocument.
    const LayoutAfterwards layout(target);
    target.setPlainText(text);
    target.setModified(false);
}

}  // namespace morvane::richtext
