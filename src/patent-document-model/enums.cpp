// Display texts of the enumerations that other modules show.
#include "patent-document-model/enums.h"

namespace patent_document_model {

std::string_view to_string(PatentStatus v) { return kPatentStatusNames[static_cast<size_t>(v)]; }
std::string_view to_string(StateStatus v) { return kStateStatusNames[static_cast<size_t>(v)]; }
std::string_view to_string(UnitaryEffect v) { return kUnitaryEffectNames[static_cast<size_t>(v)]; }

}  // namespace patent_document_model
