// Declarations of every description of the model, so that the value readers
// know which member types are records, enumerations and tagged values.
#pragma once

#include "patent-document-model/patent_document.h"
#include "patent-document-model/reading/message_text.h"
#include "patent-document-model/reading/value_readers.h"

namespace patent_document_model::reading {

PDM_DECLARE_RECORD(Text);
PDM_DECLARE_RECORD(Reference);
PDM_DECLARE_RECORD(Patcit);
PDM_DECLARE_RECORD(Nplcit);
PDM_DECLARE_RECORD(Pre);
PDM_DECLARE_RECORD(Page);
PDM_DECLARE_RECORD(Section);
PDM_DECLARE_RECORD(Heading);
PDM_DECLARE_RECORD(Paragraph);
PDM_DECLARE_RECORD(ClaimText);
PDM_DECLARE_RECORD(Empty);
PDM_DECLARE_RECORD(TableGroup);
PDM_DECLARE_RECORD(Cell);
PDM_DECLARE_RECORD(List);
PDM_DECLARE_RECORD(ListItem);
PDM_DECLARE_RECORD(DefinitionList);
PDM_DECLARE_RECORD(DefinitionItem);
PDM_DECLARE_RECORD(Image);
PDM_DECLARE_RECORD(Table);
PDM_DECLARE_RECORD(MathNode);
PDM_DECLARE_RECORD(Formula);
PDM_DECLARE_RECORD(Chemistry);
PDM_DECLARE_RECORD(Party);
PDM_DECLARE_RECORD(Examiner);
PDM_DECLARE_RECORD(ClassificationEntry);
PDM_DECLARE_RECORD(CpcSet);
PDM_DECLARE_RECORD(Locarno);
PDM_DECLARE_RECORD(LegalEvent);
PDM_DECLARE_RECORD(LegalEventParty);
PDM_DECLARE_RECORD(SpcRegistration);
PDM_DECLARE_RECORD(StateEntry);
PDM_DECLARE_RECORD(UpcOptOut);
PDM_DECLARE_RECORD(Upc);
PDM_DECLARE_RECORD(UpcAction);
PDM_DECLARE_RECORD(UpcDecision);
PDM_DECLARE_RECORD(UpcAppeal);
PDM_DECLARE_RECORD(UppReestablishment);
PDM_DECLARE_RECORD(AuthorityCommunication);
PDM_DECLARE_RECORD(LicensingCommitment);
PDM_DECLARE_RECORD(RenewalFees);
PDM_DECLARE_RECORD(LegalMeansEntry);
PDM_DECLARE_RECORD(PublicNotification);
PDM_DECLARE_RECORD(UnitaryPatentProtection);
PDM_DECLARE_RECORD(Opponent);
PDM_DECLARE_RECORD(Licensee);
PDM_DECLARE_RECORD(TermOfGrant);
PDM_DECLARE_RECORD(Lapse);
PDM_DECLARE_RECORD(LimitationDecision);
PDM_DECLARE_RECORD(LimitationFiling);
PDM_DECLARE_RECORD(LimitationRejection);
PDM_DECLARE_RECORD(LimitationAllowed);
PDM_DECLARE_RECORD(LimitationProcedure);
PDM_DECLARE_RECORD(RevocationProcedure);
PDM_DECLARE_RECORD(PetitionForReview);
PDM_DECLARE_RECORD(Priority);
PDM_DECLARE_RECORD(PriorityClaim);
PDM_DECLARE_RECORD(FamilyMember);
PDM_DECLARE_RECORD(FamilyAbstract);
PDM_DECLARE_RECORD(ApplicationPublication);
PDM_DECLARE_RECORD(Pct);
PDM_DECLARE_RECORD(PreviouslyFiledApplication);
PDM_DECLARE_RECORD(RelatedDocument);
PDM_DECLARE_RECORD(CorrectionInfo);
PDM_DECLARE_RECORD(CorrectionRelationship);
PDM_DECLARE_RECORD(LangText);
PDM_DECLARE_RECORD(HagueRegistration);
PDM_DECLARE_RECORD(Botanic);
PDM_DECLARE_RECORD(MicroorganismDeposit);
PDM_DECLARE_RECORD(SequenceListing);
PDM_DECLARE_RECORD(PatentCitation);
PDM_DECLARE_RECORD(NplParts);
PDM_DECLARE_RECORD(NplCitation);
PDM_DECLARE_RECORD(CitedPassage);
PDM_DECLARE_RECORD(PageRange);
PDM_DECLARE_RECORD(DocumentRef);
PDM_DECLARE_RECORD(CorrespondingDocument);
PDM_DECLARE_RECORD(ReportPage);
PDM_DECLARE_RECORD(ReportCitation);
PDM_DECLARE_RECORD(ReportFamily);
PDM_DECLARE_RECORD(SearchLimitation);
PDM_DECLARE_RECORD(UnityOfInvention);
PDM_DECLARE_RECORD(SearchReport);
PDM_DECLARE_RECORD(Claim);
PDM_DECLARE_RECORD(ClaimSet);
PDM_DECLARE_RECORD(Translations);
PDM_DECLARE_RECORD(Figure);
PDM_DECLARE_RECORD(MoleculeExtraction);
PDM_DECLARE_RECORD(MolecularProperties);
PDM_DECLARE_RECORD(Molecule);
PDM_DECLARE_RECORD(Source);
PDM_DECLARE_RECORD(DocdbSource);
PDM_DECLARE_RECORD(Sources);
PDM_DECLARE_RECORD(PatentDocument);

PDM_DECLARE_ENUM(PatentStatus);
PDM_DECLARE_ENUM(StateStatus);
PDM_DECLARE_ENUM(UnitaryEffect);
PDM_DECLARE_ENUM(ExaminerRole);
PDM_DECLARE_ENUM(ClassificationRole);
PDM_DECLARE_ENUM(ClassificationWriter);
PDM_DECLARE_ENUM(DocumentRelationship);
PDM_DECLARE_ENUM(MoleculeRole);
PDM_DECLARE_ENUM(MoleculeSource);
PDM_DECLARE_ENUM(Mark);
PDM_DECLARE_ENUM(Change);
PDM_DECLARE_ENUM(Align);
PDM_DECLARE_ENUM(VAlign);
PDM_DECLARE_ENUM(SectionEnd);
PDM_DECLARE_ENUM(FormulaDisplay);

PDM_DECLARE_UNION(Node);
PDM_DECLARE_UNION(Block);
PDM_DECLARE_UNION(ClaimContent);
PDM_DECLARE_UNION(Citation);

// Definitions, for the descriptions/ sources.
#define PDM_RECORD(T, ...)                                \
  const RecordDesc& RecordTraits<T>::desc() {             \
    static const RecordDesc d(#T, {__VA_ARGS__});         \
    return d;                                             \
  }
#define PDM_ENUM(T, names)                                         \
  const EnumDesc& EnumTraits<T>::desc() {                          \
    static const EnumDesc d{#T, names, expected_names(names), NameIndex(names)}; \
    return d;                                                      \
  }
#define PDM_UNION(T, tags)                                                                  \
  const UnionDesc& UnionTraits<T>::desc() {                                                 \
    static const UnionDesc d{#T, tags, "internally tagged enum " #T, expected_names(tags),  \
                             &read_union_tag<T>, NameIndex(tags), union_records<T>()};     \
    return d;                                                                               \
  }

}  // namespace patent_document_model::reading
