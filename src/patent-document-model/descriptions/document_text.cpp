// Field descriptions of the document-text records, enumerations and tagged values.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Maps the structs that make up document text to string keys, then ties enumerations and tagged
// unions to their name tables. Two keys differ from their members: char_ goes by "char" and
// inline_ by "inline", because both words are C++ keywords and cannot name a member. Empty lists
// no fields, yet keeps the comma after its name so the macro still receives a second, blank
// argument. Few entries carry kRequired, mainly the one a record is built around, such as the
// items of a List or the file of an Image; Table, Cell and Paragraph have none. PDM_UNION covers
// Node, Block and ClaimContent, each paired with a table of kind names.
PDM_RECORD(Text,
    field<&Text::text>("text", kRequired),
    field<&Text::marks>("marks"),
    field<&Text::underline_style>("underline_style"),
    field<&Text::overline_style>("overline_style"),
    field<&Text::script_level>("script_level"),
    field<&Text::change>("change"))

PDM_RECORD(Reference,
    field<&Reference::ids>("ids"),
    field<&Reference::content>("content"))

PDM_RECORD(Patcit,
    field<&Patcit::id>("id"),
    field<&Patcit::dnum>("dnum"),
    field<&Patcit::dnum_type>("dnum_type"),
    field<&Patcit::content>("content"))

PDM_RECORD(Nplcit,
    field<&Nplcit::id>("id"),
    field<&Nplcit::url>("url"),
    field<&Nplcit::content>("content"))

PDM_RECORD(Pre,
    field<&Pre::content>("content"))

PDM_RECORD(Page,
    field<&Page::n>("n", kRequired))

PDM_RECORD(Section,
    field<&Section::name>("name", kRequired),
    field<&Section::label>("label"),
    field<&Section::end>("end", kRequired))

PDM_RECORD(Heading,
    field<&Heading::id>("id"),
    field<&Heading::level>("level"),
    field<&Heading::content>("content"))

PDM_RECORD(Paragraph,
    field<&Paragraph::id>("id"),
    field<&Paragraph::num>("num"),
    field<&Paragraph::content>("content"))

PDM_RECORD(ClaimText,
    field<&ClaimText::depth>("depth"),
    field<&ClaimText::content>("content"))

PDM_RECORD(Empty,
)

PDM_RECORD(Table,
    field<&Table::id>("id"),
    field<&Table::num>("num"),
    field<&Table::frame>("frame"),
    field<&Table::page_wide>("page_wide"),
    field<&Table::orientation>("orientation"),
    field<&Table::style>("style"),
    field<&Table::title>("title"),
    field<&Table::image>("image"),
    field<&Table::groups>("groups"))

PDM_RECORD(TableGroup,
    field<&TableGroup::widths>("widths"),
    field<&TableGroup::chars>("chars"),
    field<&TableGroup::head>("head"),
    field<&TableGroup::body>("body"))

PDM_RECORD(Cell,
    field<&Cell::id>("id"),
    field<&Cell::char_>("char"),
    field<&Cell::colspan>("colspan"),
    field<&Cell::rowspan>("rowspan"),
    field<&Cell::align>("align"),
    field<&Cell::valign>("valign"),
    field<&Cell::content>("content"))

PDM_RECORD(List,
    field<&List::id>("id"),
    field<&List::ordered>("ordered"),
    field<&List::style>("style"),
    field<&List::items>("items", kRequired))

PDM_RECORD(ListItem,
    field<&ListItem::id>("id"),
    field<&ListItem::num>("num"),
    field<&ListItem::content>("content"))

PDM_RECORD(DefinitionList,
    field<&DefinitionList::id>("id"),
    field<&DefinitionList::items>("items", kRequired))

PDM_RECORD(DefinitionItem,
    field<&DefinitionItem::term>("term"),
    field<&DefinitionItem::content>("content"))

PDM_RECORD(Image,
    field<&Image::id>("id"),
    field<&Image::file>("file", kRequired),
    field<&Image::width>("width"),
    field<&Image::height>("height"),
    field<&Image::kind>("kind"),
    field<&Image::alt>("alt"),
    field<&Image::inline_>("inline"),
    field<&Image::change>("change"))

PDM_RECORD(Formula,
    field<&Formula::id>("id"),
    field<&Formula::num>("num"),
    field<&Formula::display>("display"),
    field<&Formula::math>("math"),
    field<&Formula::image>("image"),
    field<&Formula::source_file>("source_file"),
    field<&Formula::content>("content"),
    field<&Formula::change>("change"))

PDM_RECORD(MathNode,
    field<&MathNode::name>("name", kRequired),
    field<&MathNode::attrs>("attrs"),
    field<&MathNode::text>("text"),
    field<&MathNode::children>("children"))

PDM_RECORD(Chemistry,
    field<&Chemistry::id>("id"),
    field<&Chemistry::num>("num"),
    field<&Chemistry::image>("image"),
    field<&Chemistry::cdx_file>("cdx_file"),
    field<&Chemistry::mol_file>("mol_file"),
    field<&Chemistry::change>("change"))

PDM_ENUM(Mark, kMarkNames)
PDM_ENUM(Change, kChangeNames)
PDM_ENUM(Align, kAlignNames)
PDM_ENUM(VAlign, kVAlignNames)
PDM_ENUM(SectionEnd, kSectionEndNames)
PDM_ENUM(FormulaDisplay, kFormulaDisplayNames)

PDM_UNION(Node, kNodeKindNames)
PDM_UNION(Block, kBlockKindNames)
PDM_UNION(ClaimContent, kClaimContentKindNames)

}  // namespace patent_document_model::reading
