/*
 * Converts the account registry to JSON text and back. Reading hands the text to the record
 * reader, which fills a Registry through the two field tables below; writing builds the document
 * by hand, one account_json object per account, grouped by kind. The tables and the writer spell
 * the keys separately, so a key changed in one must change in the other or saved accounts no
 * longer read back.
 */
#include "commands/harness/accounts.h"

namespace commands::harness {

namespace json = base::json;

const json::RecordSpec& json_record_spec(json::Tag<Account>) {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const json::RecordSpec spec{"Account",
                                     {json::required_field<&Account::id>("id"),
                                      json::required_field<&Account::dir>("dir"),
                                      json::defaulted_field<&Account::label>("label"),
                                      json::defaulted_field<&Account::disabled>("disabled"),
                                      json::defaulted_field<&Account::pending>("pending"),
                                      json::defaulted_field<&Account::email>("email"),
                                      json::defaulted_field<&Account::plan>("plan")}};
  return spec;
}

const json::RecordSpec& json_record_spec(json::Tag<Registry>) {
  static const json::RecordSpec spec{
      "Registry", {json::defaulted_field<&Registry::claude>("claude"), json::defaulted_field<&Registry::codex>("codex")}};
  return spec;
}

nlohmann::ordered_json identity_json(const AccountIdentity& identity) {
  auto out = nlohmann::ordered_json::object();
  if (identity.email) out["email"] = *identity.email;
  if (identity.plan) out["plan"] = *identity.plan;
  return out;
}

nlohmann::ordered_json account_json(const Account& account) {
  nlohmann::ordered_json out;
  out["id"] = account.id;
  out["dir"] = account.dir;
  out["label"] = account.label;
  out["disabled"] = account.disabled;
  out["pending"] = account.pending;
  if (account.email) out["email"] = *account.email;
  if (account.plan) out["plan"] = *account.plan;
  return out;
}

base::Result<Registry, json::ReadError> parse_accounts_registry(std::string_view bytes) {
  return json::read_from_text<Registry>(bytes);
}

std::string write_registry_json(const Registry& registry) {
  nlohmann::ordered_json doc;
  // ordered_json keeps insertion order, so the order of kAllKinds is the order in the file. A kind
  // without accounts still gets an empty array.
  for (HarnessKind kind : kAllKinds) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& account : registry.of(kind)) list.push_back(account_json(account));
    doc[std::string(kind_name(kind))] = std::move(list);
  }
  // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace commands::harness
