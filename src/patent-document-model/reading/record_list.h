// The model's records, each named once. The value readers' declarations
// (declarations.h) and the list of every description (descriptions/catalog.cpp) are
// both made from this list. A record is a struct of the model, an entry here and its
// fields' description in descriptions/ (PDM_RECORD): an entry without a description
// fails to link, a description without an entry fails to compile, and so does a
// member whose record has no entry ("no reading for this member type").
//
// The struct and its description stay written out: without reflection a table could
// give both only by generating the model's structs, which the rest of the code base
// reads as plain headers, and the descriptions say per field what the struct does not
// (the JSON key and whether it may be left out).
#pragma once

// X(T) for each record T, in the order of all_record_descs().
#define PDM_MODEL_RECORDS(X) \
  X(Text)                        \
  X(Reference)                   \
  X(Patcit)                      \
  X(Nplcit)                      \
  X(Pre)                         \
  X(Page)                        \
  X(Section)                     \
  X(Heading)                     \
  X(Paragraph)                   \
  X(ClaimText)                   \
  X(Empty)                       \
  X(TableGroup)                  \
  X(Cell)                        \
  X(List)                        \
  X(ListItem)                    \
  X(DefinitionList)              \
  X(DefinitionItem)              \
  X(Image)                       \
  X(Table)                       \
  X(MathNode)                    \
  X(Formula)                     \
  X(Chemistry)                   \
  X(Party)                       \
  X(Examiner)                    \
  X(ClassificationEntry)         \
  X(CpcSet)                      \
  X(Locarno)                     \
  X(LegalEvent)                  \
  X(LegalEventParty)             \
  X(SpcRegistration)             \
  X(StateEntry)                  \
  X(UpcOptOut)                   \
  X(Upc)                         \
  X(UpcAction)                   \
  X(UpcDecision)                 \
  X(UpcAppeal)                   \
  X(UppReestablishment)          \
  X(AuthorityCommunication)      \
  X(LicensingCommitment)         \
  X(RenewalFees)                 \
  X(LegalMeansEntry)             \
  X(PublicNotification)          \
  X(UnitaryPatentProtection)     \
  X(Opponent)                    \
  X(Licensee)                    \
  X(TermOfGrant)                 \
  X(Lapse)                       \
  X(LimitationDecision)          \
  X(LimitationFiling)            \
  X(LimitationRejection)         \
  X(LimitationAllowed)           \
  X(LimitationProcedure)         \
  X(RevocationProcedure)         \
  X(PetitionForReview)           \
  X(Priority)                    \
  X(PriorityClaim)               \
  X(FamilyMember)                \
  X(FamilyAbstract)              \
  X(ApplicationPublication)      \
  X(Pct)                         \
  X(PreviouslyFiledApplication)  \
  X(RelatedDocument)             \
  X(CorrectionInfo)              \
  X(CorrectionRelationship)      \
  X(LangText)                    \
  X(HagueRegistration)           \
  X(Botanic)                     \
  X(MicroorganismDeposit)        \
  X(SequenceListing)             \
  X(PatentCitation)              \
  X(NplParts)                    \
  X(NplCitation)                 \
  X(CitedPassage)                \
  X(PageRange)                   \
  X(DocumentRef)                 \
  X(CorrespondingDocument)       \
  X(ReportPage)                  \
  X(ReportCitation)              \
  X(ReportFamily)                \
  X(SearchLimitation)            \
  X(UnityOfInvention)            \
  X(SearchReport)                \
  X(Claim)                       \
  X(ClaimSet)                    \
  X(Translations)                \
  X(Figure)                      \
  X(MoleculeExtraction)          \
  X(MolecularProperties)         \
  X(Molecule)                    \
  X(Source)                      \
  X(DocdbSource)                 \
  X(Sources)                     \
  X(PatentDocument)
