// The shim forwards everything to the default VFS; only xOpen and the file methods
// xWrite and xSync are looked at.
#include "reliability/faulty_vfs.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace reliability {
namespace {

// Puts a layer between SQLite and its default VFS that can turn one matching call into an error.
// install() registers the layer, and arm() then stores a plan and restarts the count. From there
// x_open, x_write and x_sync ask should_fail() before they touch the real file, and everything
// else goes straight through. Each open file is a ShimFile that owns a second, separately
// allocated handle of the base VFS. The plan is guarded by plan_mutex, while the atomics let
// disarm(), calls() and fired() work without the lock.
std::mutex plan_mutex;
FaultPlan plan;
std::atomic<bool> armed{false};
std::atomic<bool> has_fired{false};
std::atomic<int64_t> seen{0};

sqlite3_vfs* base_vfs = nullptr;
// Static storage matters here: SQLite keeps the pointer it is given at registration and does not
// copy the struct.
sqlite3_vfs shim_vfs;

struct ShimFile {
  sqlite3_file base;  // must come first: SQLite sees this struct as a sqlite3_file
  const sqlite3_io_methods* methods_copy;
  const char* name;  // valid until xClose, as SQLite promises
  sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

// Counts one call of `kind` on a file the plan watches; true when this one must fail.
bool should_fail(FaultKind kind, const char* name) {
  // The same lock as in arm(), so a call is judged wholly by the old plan or wholly by the new
  // one, with its count.
  std::lock_guard lock(plan_mutex);
  if (plan.kind != kind) return false;
  // An empty filter matches every file, even one without a name. With a filter set, a nameless
  // file (SQLite passes null for temporary ones) neither counts nor fails.
  if (!plan.path_contains.empty() && (!name || !std::strstr(name, plan.path_contains.c_str()))) return false;
  // Counted before the armed check, so counting goes on after disarm() and also under a plan with
  // nth 0.
  int64_t n = ++seen;
  // Equality makes the fault happen once per arm(): with nth 3, calls 1 and 2 pass, call 3 fails,
  // and call 4 has n = 4 and passes again.
  if (!armed || n != plan.nth) return false;
  has_fired = true;
  return true;
}

// Takes plan_mutex itself, and the mutex is not recursive, so it must be called only after
// should_fail() has returned and released it.
int error_of() {
  std::lock_guard lock(plan_mutex);
  return plan.error;
}

int x_close(sqlite3_file* file) {
  sqlite3_file* real = real_of(file);
  int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  // The handle was allocated in x_open apart from the ShimFile, whose own memory belongs to
  // SQLite, so only the handle is freed here.
  sqlite3_free(real);
  return rc;
}
int x_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  return real_of(f)->pMethods->xRead(real_of(f), buf, amount, offset);
}
int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  // The check comes before forwarding, so a failed write leaves the real file untouched: no part
  // of the buffer reaches it.
  if (should_fail(FaultKind::Write, reinterpret_cast<ShimFile*>(f)->name)) {
    int error = error_of();
    // The plain SQLITE_IOERR is narrowed to the extended code SQLite uses for writes. Another
    // code, such as SQLITE_FULL, is returned as it stands.
    return error == SQLITE_IOERR ? SQLITE_IOERR_WRITE : error;
  }
  return real_of(f)->pMethods->xWrite(real_of(f), buf, amount, offset);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return real_of(f)->pMethods->xTruncate(real_of(f), size); }
int x_sync(sqlite3_file* f, int flags) {
  // A failing sync is not passed on either. Earlier writes have already gone to the real file;
  // only the flush is skipped.
  if (should_fail(FaultKind::Sync, reinterpret_cast<ShimFile*>(f)->name)) {
    int error = error_of();
    return error == SQLITE_IOERR ? SQLITE_IOERR_FSYNC : error;
  }
  return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int x_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int x_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int x_device_characteristics(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int x_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int x_shm_unmap(sqlite3_file* f, int delete_flag) { return real_of(f)->pMethods->xShmUnmap(real_of(f), delete_flag); }
int x_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return real_of(f)->pMethods->xFetch(real_of(f), offset, amount, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return real_of(f)->pMethods->xUnfetch(real_of(f), offset, p);
}

// Version 3 methods; the shared-memory and fetch entries are only used when the real
// file has them, which SQLite checks through iVersion.
const sqlite3_io_methods shim_methods = {
    3,          x_close,          x_read,   x_write,       x_truncate,       x_sync,
    x_file_size, x_lock,          x_unlock, x_check_reserved, x_file_control, x_sector_size,
    x_device_characteristics, x_shm_map, x_shm_lock, x_shm_barrier, x_shm_unmap, x_fetch,
    x_unfetch,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // SQLite calls xClose after a failed open if pMethods is set. Null here keeps x_close away from
  // a ShimFile whose real handle was never stored.
  shim->base.pMethods = nullptr;
  // Fails before the base VFS is asked, so a file that did not exist is not created. The plan's
  // error is returned without narrowing.
  if (should_fail(FaultKind::Open, name)) return error_of();
  // szOsFile is the size the base VFS needs for its own file struct, which is known only at run
  // time, so the handle cannot be a plain member of ShimFile.
  auto* real = static_cast<sqlite3_file*>(sqlite3_malloc(base_vfs->szOsFile));
  if (!real) return SQLITE_NOMEM;
  // Zeroed so that pMethods reads as null below if the base open fails before setting it.
  std::memset(real, 0, static_cast<std::size_t>(base_vfs->szOsFile));
  int rc = base_vfs->xOpen(base_vfs, name, real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // A base VFS may set pMethods even when its open fails, and then the handle must still be
    // closed before its memory goes.
    if (real->pMethods) real->pMethods->xClose(real);
    sqlite3_free(real);
    return rc;
  }
  shim->real = real;
  shim->name = name;
  // Set last, once real and name are in place, because from here on SQLite may call any of the
  // file methods.
  shim->base.pMethods = &shim_methods;
  return SQLITE_OK;
}

// This and the forwards below pass base_vfs in place of the shim's own pointer, since a VFS method
// may read its own fields, such as pAppData, through that argument.
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) { return base_vfs->xDelete(base_vfs, name, sync_dir); }
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) { return base_vfs->xAccess(base_vfs, name, flags, out); }
int x_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return base_vfs->xFullPathname(base_vfs, name, size, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) { return base_vfs->xDlOpen(base_vfs, name); }
void x_dl_error(sqlite3_vfs*, int size, char* out) { base_vfs->xDlError(base_vfs, size, out); }
void (*x_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return base_vfs->xDlSym(base_vfs, handle, symbol); }
void x_dl_close(sqlite3_vfs*, void* handle) { base_vfs->xDlClose(base_vfs, handle); }
int x_randomness(sqlite3_vfs*, int size, char* out) { return base_vfs->xRandomness(base_vfs, size, out); }
int x_sleep(sqlite3_vfs*, int micros) { return base_vfs->xSleep(base_vfs, micros); }
int x_current_time(sqlite3_vfs*, double* out) { return base_vfs->xCurrentTime(base_vfs, out); }
int x_get_last_error(sqlite3_vfs*, int size, char* out) { return base_vfs->xGetLastError(base_vfs, size, out); }
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return base_vfs->xCurrentTimeInt64(base_vfs, out); }

}  // namespace

void FaultyVfs::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Must run before the registration below: afterwards the default is the shim itself, and
    // forwarding would call back into it without end.
    base_vfs = sqlite3_vfs_find(nullptr);
    shim_vfs = sqlite3_vfs{};
    shim_vfs.iVersion = 2;
    // SQLite allocates this many bytes for the file it hands to x_open, so it has to cover the
    // whole ShimFile.
    shim_vfs.szOsFile = static_cast<int>(sizeof(ShimFile));
    shim_vfs.mxPathname = base_vfs->mxPathname;
    shim_vfs.zName = "faulty";
    shim_vfs.xOpen = x_open;
    shim_vfs.xDelete = x_delete;
    shim_vfs.xAccess = x_access;
    shim_vfs.xFullPathname = x_full_pathname;
    shim_vfs.xDlOpen = x_dl_open;
    shim_vfs.xDlError = x_dl_error;
    shim_vfs.xDlSym = x_dl_sym;
    shim_vfs.xDlClose = x_dl_close;
    shim_vfs.xRandomness = x_randomness;
    shim_vfs.xSleep = x_sleep;
    shim_vfs.xCurrentTime = x_current_time;
    shim_vfs.xGetLastError = x_get_last_error;
    shim_vfs.xCurrentTimeInt64 = x_current_time_int64;
    // The 1 makes it the default for connections opened from now on; those already open keep the
    // VFS they started with.
    sqlite3_vfs_register(&shim_vfs, 1);
  });
}

void FaultyVfs::arm(FaultPlan next) {
  std::lock_guard lock(plan_mutex);
  plan = std::move(next);
  seen = 0;
  has_fired = false;
  // With nth 0 nothing fails, but matching calls are still counted, so calls() can tell how many
  // there are to choose from.
  armed = plan.nth > 0;
}

void FaultyVfs::disarm() { armed = false; }
int64_t FaultyVfs::calls() { return seen; }
bool FaultyVfs::fired() { return has_fired; }

}  // namespace reliability
