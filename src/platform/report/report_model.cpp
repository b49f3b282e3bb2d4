/*
 * Looks up bands by kind and elements by name, in stored order, giving the first match or null.
 * The pointers lead into the layout's own vectors, so adding or removing bands or elements can
 * leave them dangling.
 */
#include "platform/report/report_model.h"

namespace morvane::report {

Element* Band::Find(std::string_view name) {
    for (Element& element : Elements) {
        if (element.Name == name) return &element;
    }
    return nullptr;
}

const Element* Band::Find(std::string_view name) const {
    // Casting const away is sound because the other overload changes nothing.
    return const_cast<Band*>(this)->Find(name);
}

Band* ReportLayout::FindBand(BandKind kind) {
    for (Band& band : Bands) {
        if (band.Kind == kind) return &band;
    }
    return nullptr;
}

const Band* ReportLayout::FindBand(BandKind kind) const {
    return const_cast<ReportLayout*>(this)->FindBand(kind);
}

Element* ReportLayout::FindElement(std::string_view name) {
    for (Band& band : Bands) {
        if (Element* element = band.Find(name)) return element;
    }
    return nullptr;
}

const Element* ReportLayout::FindElement(std::string_view name) const {
    return const_cast<ReportLayout*>(this)->FindElement(name);
}

}  // namespace morvane::report
