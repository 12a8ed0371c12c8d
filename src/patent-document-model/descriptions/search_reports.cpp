// Field descriptions of search reports.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Links the structs of a search report, with its pages, citations, families, limitations and unity
// findings, to their string keys. SearchReport itself has no kRequired entry, so even a report
// with no office, citations or pages fits its description. The parts are stricter: a ReportPage
// needs an id and file, a ReportCitation an id and category, and a ReportFamily its cited_doc.
// Some keys look alike but are separate entries, such as unity_of_invention beside unity and
// figure_to_publish beside figure_to_publish_info, so take care which member an edit touches. The
// key claims_not_searched likewise occurs in both SearchReport and SearchLimitation, bound to a
// different struct each time.
PDM_RECORD(SearchReport,
    field<&SearchReport::lang>("lang"),
    field<&SearchReport::office>("office"),
    field<&SearchReport::date_produced>("date_produced"),
    field<&SearchReport::pages>("pages"),
    field<&SearchReport::date_mailed>("date_mailed"),
    field<&SearchReport::date_search_completed>("date_search_completed"),
    field<&SearchReport::date_supplementary_search>("date_supplementary_search"),
    field<&SearchReport::date_search_correction>("date_search_correction"),
    field<&SearchReport::search_office>("search_office"),
    field<&SearchReport::search_office_code>("search_office_code"),
    field<&SearchReport::srep_type>("srep_type"),
    field<&SearchReport::file_reference>("file_reference"),
    field<&SearchReport::fields_searched>("fields_searched"),
    field<&SearchReport::citations>("citations"),
    field<&SearchReport::citations_note>("citations_note"),
    field<&SearchReport::patent_families>("patent_families"),
    field<&SearchReport::written_opinion>("written_opinion"),
    field<&SearchReport::search_opinion>("search_opinion"),
    field<&SearchReport::incomplete_search>("incomplete_search"),
    field<&SearchReport::search_limitations>("search_limitations"),
    field<&SearchReport::declaration>("declaration"),
    field<&SearchReport::claims_not_searched>("claims_not_searched"),
    field<&SearchReport::unity_of_invention>("unity_of_invention"),
    field<&SearchReport::unity>("unity"),
    field<&SearchReport::earlier_search>("earlier_search"),
    field<&SearchReport::figure_to_publish>("figure_to_publish"),
    field<&SearchReport::figure_to_publish_info>("figure_to_publish_info"),
    field<&SearchReport::abstract_modified>("abstract_modified"),
    field<&SearchReport::title_modified>("title_modified"))

PDM_RECORD(ReportPage,
    field<&ReportPage::id>("id", kRequired),
    field<&ReportPage::file>("file", kRequired),
    field<&ReportPage::width>("width"),
    field<&ReportPage::height>("height"),
    field<&ReportPage::orientation>("orientation"),
    field<&ReportPage::page>("page"))

PDM_RECORD(ReportCitation,
    field<&ReportCitation::id>("id", kRequired),
    field<&ReportCitation::category>("category", kRequired),
    field<&ReportCitation::claims>("claims"),
    field<&ReportCitation::passage>("passage"),
    field<&ReportCitation::patent_doc>("patent_doc"),
    field<&ReportCitation::npl_text>("npl_text"),
    field<&ReportCitation::npl_parts>("npl_parts"),
    field<&ReportCitation::corresponding>("corresponding"),
    field<&ReportCitation::cited_phase>("cited_phase"),
    field<&ReportCitation::cited_by>("cited_by"))

PDM_RECORD(ReportFamily,
    field<&ReportFamily::cited_doc>("cited_doc", kRequired),
    field<&ReportFamily::cited_doc_date>("cited_doc_date"),
    field<&ReportFamily::members>("members"))

PDM_RECORD(SearchLimitation,
    field<&SearchLimitation::sequence>("sequence"),
    field<&SearchLimitation::reason_type>("reason_type"),
    field<&SearchLimitation::claims_searched>("claims_searched"),
    field<&SearchLimitation::claims_searched_incompletely>("claims_searched_incompletely"),
    field<&SearchLimitation::claims_not_searched>("claims_not_searched"),
    field<&SearchLimitation::reason>("reason"))

PDM_RECORD(UnityOfInvention,
    field<&UnityOfInvention::inventions>("inventions"),
    field<&UnityOfInvention::fee_case>("fee_case"),
    field<&UnityOfInvention::fee_claims>("fee_claims"),
    field<&UnityOfInvention::supplementary>("supplementary"),
    field<&UnityOfInvention::fee_protest>("fee_protest"))

}  // namespace patent_document_model::reading
