// Field descriptions of claims, translations, figures, molecules and sources.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Ties members of the claim, translation, figure, molecule and source structs to the string keys
// they go by, one PDM_RECORD per struct. Each entry takes a member pointer as template argument,
// so renaming a member means editing its entry or the build stops, while the key is separate text
// and can stay unchanged. An optional second argument sets presence: kRequired, kArrayRequired or
// nothing. The molecule records mix both flags, so Molecule marks smiles kRequired but name
// kArrayRequired; keep the two distinct when adding entries. DocdbSource restates the two entries
// of Source before its own, so a change to those belongs in both.
PDM_RECORD(Claim,
    field<&Claim::number>("number", kRequired),
    field<&Claim::id>("id"),
    field<&Claim::content>("content"))

PDM_RECORD(ClaimSet,
    field<&ClaimSet::id>("id"),
    field<&ClaimSet::language>("language"),
    field<&ClaimSet::heading>("heading"),
    field<&ClaimSet::basis>("basis"),
    field<&ClaimSet::claims>("claims", kRequired))

PDM_RECORD(Translations,
    field<&Translations::title>("title"),
    field<&Translations::abstract>("abstract"),
    field<&Translations::description>("description"),
    field<&Translations::claims>("claims"),
    field<&Translations::claims_heading>("claims_heading"),
    field<&Translations::amended_claims>("amended_claims"),
    field<&Translations::amended_claims_heading>("amended_claims_heading"),
    field<&Translations::amended_claims_basis>("amended_claims_basis"))

PDM_RECORD(Figure,
    field<&Figure::id>("id", kRequired),
    field<&Figure::file>("file", kRequired),
    field<&Figure::num>("num"),
    field<&Figure::width>("width"),
    field<&Figure::height>("height"),
    field<&Figure::kind>("kind"),
    field<&Figure::format>("format"),
    field<&Figure::orientation>("orientation"),
    field<&Figure::page>("page"),
    field<&Figure::is_representative>("is_representative"))

PDM_RECORD(MoleculeExtraction,
    field<&MoleculeExtraction::molecules>("molecules", kRequired),
    field<&MoleculeExtraction::has_markush>("has_markush", kRequired),
    field<&MoleculeExtraction::markush_scaffold_smiles>("markush_scaffold_smiles", kArrayRequired))

PDM_RECORD(Molecule,
    field<&Molecule::smiles>("smiles", kRequired),
    field<&Molecule::name>("name", kArrayRequired),
    field<&Molecule::role>("role", kRequired),
    field<&Molecule::source>("source", kRequired),
    field<&Molecule::claim_numbers>("claim_numbers", kRequired),
    field<&Molecule::canonical_smiles>("canonical_smiles", kArrayRequired),
    field<&Molecule::properties>("properties", kArrayRequired),
    field<&Molecule::inchi_key>("inchi_key", kArrayRequired),
    field<&Molecule::is_valid>("is_valid", kArrayRequired),
    field<&Molecule::validation_error>("validation_error", kArrayRequired))

PDM_RECORD(MolecularProperties,
    field<&MolecularProperties::molecular_weight>("molecular_weight", kRequired),
    field<&MolecularProperties::molecular_formula>("molecular_formula", kRequired),
    field<&MolecularProperties::logp>("logp", kRequired),
    field<&MolecularProperties::hbd>("hbd", kRequired),
    field<&MolecularProperties::hba>("hba", kRequired),
    field<&MolecularProperties::tpsa>("tpsa", kRequired),
    field<&MolecularProperties::rotatable_bonds>("rotatable_bonds", kRequired),
    field<&MolecularProperties::num_rings>("num_rings", kRequired),
    field<&MolecularProperties::num_aromatic_rings>("num_aromatic_rings", kRequired),
    field<&MolecularProperties::heavy_atom_count>("heavy_atom_count", kRequired),
    field<&MolecularProperties::inchi>("inchi", kArrayRequired),
    field<&MolecularProperties::inchi_key>("inchi_key", kArrayRequired))

PDM_RECORD(Sources,
    field<&Sources::docdb>("docdb"),
    field<&Sources::ep_full_text>("ep_full_text"),
    field<&Sources::us_full_text>("us_full_text"),
    field<&Sources::inpadoc>("inpadoc"))

PDM_RECORD(Source,
    field<&Source::last_updated>("last_updated", kRequired),
    field<&Source::path>("path"))

PDM_RECORD(DocdbSource,
    field<&DocdbSource::last_updated>("last_updated", kRequired),
    field<&DocdbSource::path>("path"),
    field<&DocdbSource::doc_added>("doc_added"),
    field<&DocdbSource::date_of_last_exchange>("date_of_last_exchange"))

PDM_ENUM(MoleculeRole, kMoleculeRoleNames)
PDM_ENUM(MoleculeSource, kMoleculeSourceNames)

}  // namespace patent_document_model::reading
