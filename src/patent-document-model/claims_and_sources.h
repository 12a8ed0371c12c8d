// Claims and claim sets, translations, figures, extracted molecules and the
// data sources of a document.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "patent-document-model/document_text.h"
#include "patent-document-model/enums.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// The number is 0 until it is set, and nothing here demands that numbers be unique or ascending;
// the order of claims is that of the vector holding them.
struct Claim {
  uint32_t number{};
  std::optional<std::string> id{};
  std::vector<ClaimContent> content{};
  bool operator==(const Claim&) const = default;
};

// The language and heading belong to the set as a whole, while the claims inside carry only their
// own number, id and content.
struct ClaimSet {
  std::optional<std::string> id{};
  std::optional<LanguageCode> language{};
  std::optional<std::string> heading{};
  std::optional<std::string> basis{};
  std::vector<Claim> claims{};
  bool operator==(const ClaimSet&) const = default;
};

// Each map stands alone: a key present in title may be missing from claims. Look entries up with
// find(), because operator[] adds an empty entry for a missing key and so changes how the record
// compares. Iteration runs in ascending key order, whatever the order of insertion.
struct Translations {
  std::map<std::string, std::string> title{};
  std::map<std::string, std::vector<Block>> abstract{};
  std::map<std::string, std::vector<Block>> description{};
  std::map<std::string, std::vector<Claim>> claims{};
  std::map<std::string, std::string> claims_heading{};
  std::map<std::string, std::vector<Claim>> amended_claims{};
  std::map<std::string, std::string> amended_claims_heading{};
  std::map<std::string, std::string> amended_claims_basis{};
  bool operator==(const Translations&) const = default;
};

struct Figure {
  std::string id{};
  std::string file{};
  std::optional<std::string> num{};
  // JsonNumber tells unsigned, negative and floating values apart, which lets the figures column
  // write the number back in the form it had.
  std::optional<JsonNumber> width{};
  std::optional<JsonNumber> height{};
  std::optional<std::string> kind{};
  std::optional<std::string> format{};
  std::optional<std::string> orientation{};
  std::optional<uint32_t> page{};
  // A plain bool, so a missing flag and a false one look the same; the figures column writes the
  // member only when it is true.
  bool is_representative{};
  bool operator==(const Figure&) const = default;
};

// Floating members compare exactly, so values computed along different paths can differ in the
// last bit and make two records unequal.
struct MolecularProperties {
  double molecular_weight{};
  std::string molecular_formula{};
  double logp{};
  uint32_t hbd{};
  uint32_t hba{};
  double tpsa{};
  uint32_t rotatable_bonds{};
  uint32_t num_rings{};
  uint32_t num_aromatic_rings{};
  uint32_t heavy_atom_count{};
  std::optional<std::string> inchi{};
  std::optional<std::string> inchi_key{};
  bool operator==(const MolecularProperties&) const = default;
};

// An inchi_key can stand here and in properties as well; the type does not tie the two together,
// so code that changes one has to consider the other.
struct Molecule {
  std::string smiles{};
  std::optional<std::string> name{};
  MoleculeRole role{};
  MoleculeSource source{};
  std::vector<uint32_t> claim_numbers{};
  std::optional<std::string> canonical_smiles{};
  std::optional<MolecularProperties> properties{};
  std::optional<std::string> inchi_key{};
  // Three states: unset, true and false. Testing the optional itself asks only whether a value is
  // set, so a stored false passes that test too.
  std::optional<bool> is_valid{};
  std::optional<std::string> validation_error{};
  bool operator==(const Molecule&) const = default;
};

// The flag and the scaffold are set independently; a true flag does not promise a scaffold.
struct MoleculeExtraction {
  std::vector<Molecule> molecules{};
  bool has_markush{};
  std::optional<std::string> markush_scaffold_smiles{};
  bool operator==(const MoleculeExtraction&) const = default;
};

struct Source {
  IsoDate last_updated{};
  std::optional<std::string> path{};
  bool operator==(const Source&) const = default;
};

// Repeats the two members of Source rather than deriving from it, so a DocdbSource cannot be
// passed where a Source is expected.
struct DocdbSource {
  IsoDate last_updated{};
  std::optional<std::string> path{};
  std::optional<IsoDate> doc_added{};
  std::optional<IsoDate> date_of_last_exchange{};
  bool operator==(const DocdbSource&) const = default;
};

// An unset member means no record of that source, which differs from a set one holding only
// default values.
struct Sources {
  std::optional<DocdbSource> docdb{};
  std::optional<Source> ep_full_text{};
  std::optional<Source> us_full_text{};
  std::optional<Source> inpadoc{};
  bool operator==(const Sources&) const = default;
};

}  // namespace patent_document_model
