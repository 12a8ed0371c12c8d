// The Secret Service credential store over libsecret's asynchronous API.
#include "platform/secrets/secret_service_store.h"

#include <libsecret/secret.h>

#include <string>
#include <vector>

#include "platform/secrets/credential_errors.h"
#include "platform/secrets/glib_call.h"

namespace platform::secrets {
namespace {

using Error = CredentialError;

// Matched by attributes only, so that entries written by other clients of the same
// (service, username) pair are found too.
const SecretSchema& entry_schema() {
  // Built once, on first use, and kept until the program ends, so the pointer given to libsecret
  // stays valid. The zeroed attribute after the two set here ends the list.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.vantrelo.desktop.Secret";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return schema;
}

// Takes over the error: the message is copied before the error is freed, so the caller must not
// use the pointer afterwards. A null error gives the fallback text.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "unknown failure";
  if (error) g_error_free(error);
  return text;
}

// The time named is the budget of the whole call, not of the step that ran out, since all steps
// share one deadline.
Error late_error(const GlibCall& call) {
  return no_storage_access("the Secret Service did not answer within " + std::to_string(call.timeout().count()) +
                           " ms");
}

Error locked_error() { return no_storage_access("the Secret Service collection is locked"); }

// A failure after the service was reached; a locked item or collection is an access refusal.
Error step_error(GError* error) {
  // Domain and code must be read before take_message frees the error.
  const bool locked = error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED;
  std::string text = take_message(error);
  return locked ? locked_error() : platform_failure(text);
}

// The attribute table for searching and creating. The table has no free functions and only borrows
// its keys and values, so the strings it points to live here as members. Copying is disabled
// because a copied table pointer would refer to the other object's strings and be released twice.
class Attributes {
 public:
  Attributes(std::string_view service, std::string_view account)
      : service_(service), account_(account), table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_, const_cast<char*>("service"), service_.data());
    g_hash_table_insert(table_, const_cast<char*>("username"), account_.data());
  }
  ~Attributes() { g_hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* table() const { return table_; }
  // The label given to new items, for example "alice.mail" for account "alice" and service "mail".
  // Searches go by the attributes and do not use it.
  std::string label() const { return account_ + "." + service_; }

 private:
  std::string service_;
  std::string account_;
  GHashTable* table_;
};

using Items = std::vector<GRef<SecretItem>>;

base::Result<GRef<SecretService>, Error> open_service(GlibCall& call) {
  auto done = call.run([](GCancellable* cancel, GAsyncReadyCallback cb, gpointer data) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancel, cb, data);
  });
  // An empty result means the deadline passed; there is then nothing to hand to the finish
  // function.
  if (!done) return base::Err(late_error(call));
  GError* error = nullptr;
  SecretService* service = secret_service_open_finish(done.get(), &error);
  // A failure to open counts as no access to the storage, whereas failures of later steps go
  // through step_error.
  if (!service) return base::Err(no_storage_access(take_message(error)));
  return GRef<SecretService>(service);
}

base::Result<Items, Error> search(GlibCall& call, SecretService* service, const Attributes& attributes,
                                  bool load_secrets) {
  // All matches are requested, not just the first, so that single_item can notice duplicates.
  // Secrets are loaded only when the caller will read them.
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL |
                                                    (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
  auto done = call.run([&](GCancellable* cancel, GAsyncReadyCallback cb, gpointer data) {
    secret_service_search(service, &entry_schema(), attributes.table(), flags, cancel, cb, data);
  });
  if (!done) return base::Err(late_error(call));
  GError* error = nullptr;
  GList* found = secret_service_search_finish(service, done.get(), &error);
  // The error decides, not the list: a null list without an error simply means nothing matched.
  if (error) return base::Err(step_error(error));
  Items items;
  // Each GRef takes over the reference the list held for its item, so afterwards only the list
  // nodes are freed.
  for (GList* node = found; node; node = node->next) items.emplace_back(static_cast<SecretItem*>(node->data));
  g_list_free(found);
  return items;
}

// The one item of an entry, none when there is none; several are refused, as is a locked one.
base::Result<SecretItem*, Error> single_item(const Items& items) {
  // A null item is a success meaning "no entry"; callers must test for it.
  if (items.empty()) return static_cast<SecretItem*>(nullptr);
  if (items.size() > 1) {
    std::string paths;
    for (const auto& item : items) {
      if (!paths.empty()) paths += ", ";
      paths += g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get()));
    }
    return base::Err(ambiguous_error(items.size(), paths));
  }
  if (secret_item_get_locked(items.front().get())) return base::Err(locked_error());
  // The pointer is borrowed from `items`, which must outlive its use.
  return items.front().get();
}

// Owns one reference to a libsecret value, so the early returns of the callers release it. The
// length is passed explicitly because a string_view need not end in a zero byte.
class Value {
 public:
  explicit Value(std::string_view text) : value_(secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain")) {}
  ~Value() { secret_value_unref(value_); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  SecretValue* get() const { return value_; }

 private:
  SecretValue* value_;
};

// Changes only the secret of the existing item, so an entry written by another client keeps its
// label and attributes.
base::Result<void, Error> replace_secret(GlibCall& call, SecretItem* item, std::string_view value) {
  Value secret(value);
  auto done = call.run([&](GCancellable* cancel, GAsyncReadyCallback cb, gpointer data) {
    secret_item_set_secret(item, secret.get(), cancel, cb, data);
  });
  if (!done) return base::Err(late_error(call));
  GError* error = nullptr;
  if (!secret_item_set_secret_finish(item, done.get(), &error)) return base::Err(step_error(error));
  return base::Ok();
}

// Takes two steps on the call's shared deadline: finding the default collection, then creating the
// item in it.
base::Result<void, Error> create_item(GlibCall& call, SecretService* service, const Attributes& attributes,
                                      std::string_view value) {
  auto found = call.run([&](GCancellable* cancel, GAsyncReadyCallback cb, gpointer data) {
    secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancel, cb, data);
  });
  if (!found) return base::Err(late_error(call));
  GError* error = nullptr;
  GRef<SecretCollection> collection(secret_collection_for_alias_finish(found.get(), &error));
  if (error) return base::Err(step_error(error));
  // Null without an error means that no collection has the default alias.
  if (!collection) return base::Err(no_default_store_error());
  // A locked collection is reported as an access refusal; no unlocking is attempted here.
  if (secret_collection_get_locked(collection.get())) return base::Err(locked_error());

  Value secret(value);
  const std::string label = attributes.label();
  auto done = call.run([&](GCancellable* cancel, GAsyncReadyCallback cb, gpointer data) {
    // With the replace flag, an item with the same attributes that appeared after the search is
    // overwritten instead of duplicated.
    secret_item_create(collection.get(), &entry_schema(), attributes.table(), label.c_str(), secret.get(),
                       SECRET_ITEM_CREATE_REPLACE, cancel, cb, data);
  });
  if (!done) return base::Err(late_error(call));
  // `error` can be reused because it is still null here: a failed lookup has already returned.
  GRef<SecretItem> item(secret_item_create_finish(done.get(), &error));
  if (!item) return base::Err(step_error(error));
  return base::Ok();
}

}  // namespace

base::Result<std::optional<std::string>, CredentialError> SecretServiceStore::get(std::string_view service,
                                                                                  std::string_view account) {
  // The deadline starts here and covers both opening and searching. Being declared first, the call
  // is destroyed last, so the clean-up work left by releasing the items and the service can still
  // run in its destructor.
  GlibCall call(timeout_);
  const Attributes attributes(service, account);
  TRY_ASSIGN(auto proxy, open_service(call));
  TRY_ASSIGN(auto items, search(call, proxy.get(), attributes, true));
  TRY_ASSIGN(SecretItem * item, single_item(items));
  if (!item) return std::optional<std::string>();
  // Returns the secret loaded by the search, with a reference of its own that is released below
  // once the bytes are copied.
  SecretValue* value = secret_item_get_secret(item);
  if (!value) return base::Err(platform_failure("the Secret Service returned no secret for the entry"));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string text(bytes, length);
  secret_value_unref(value);
  // Validates the full length, which also refuses text containing a zero byte.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return base::Err(bad_encoding_error());
  return std::optional<std::string>(std::move(text));
}

base::Result<void, CredentialError> SecretServiceStore::set(std::string_view service, std::string_view account,
                                                            std::string_view value) {
  // Comes before the GlibCall, so an oversized value is refused without contacting the service.
  if (auto refused = check_value_length(value)) return base::Err(std::move(*refused));
  GlibCall call(timeout_);
  const Attributes attributes(service, account);
  TRY_ASSIGN(auto proxy, open_service(call));
  TRY_ASSIGN(auto items, search(call, proxy.get(), attributes, false));
  TRY_ASSIGN(SecretItem * item, single_item(items));
  // Several matches or a locked item have already returned an error, so nothing is written when it
  // is unclear which entry is meant.
  if (item) return replace_secret(call, item, value);
  return create_item(call, proxy.get(), attributes, value);
}

base::Result<void, CredentialError> SecretServiceStore::remove(std::string_view service, std::string_view account) {
  GlibCall call(timeout_);
  const Attributes attributes(service, account);
  TRY_ASSIGN(auto proxy, open_service(call));
  TRY_ASSIGN(auto items, search(call, proxy.get(), attributes, false));
  TRY_ASSIGN(SecretItem * item, single_item(items));
  // A missing entry counts as removed. Several matches fail in single_item instead, and none of
  // them is deleted.
  if (!item) return base::Ok();
  auto done = call.run([&](GCancellable* cancel, GAsyncReadyCallback cb, gpointer data) {
    secret_item_delete(item, cancel, cb, data);
  });
  if (!done) return base::Err(late_error(call));
  GError* error = nullptr;
  if (!secret_item_delete_finish(item, done.get(), &error)) return base::Err(step_error(error));
  return base::Ok();
}

}  // namespace platform::secrets
