/*
 * Lends out Tesseract engines by model name and takes them back for reuse. A caller owns an engine
 * between take and give_back, so the lock covers only the idle lists, not recognition.
 */
#include "commands/ocr/engine_pool.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include "commands/ocr/ocr_language.h"

namespace commands::ocr {
namespace {

void delete_engine(tesseract::TessBaseAPI* api) {
  if (!api) return;
  api->End();
  delete api;
}

}  // namespace

EnginePool::Engine load_engine(const std::filesystem::path& tessdata, const std::string& model) {
  EnginePool::Engine api(new tesseract::TessBaseAPI(), delete_engine);
  // Tesseract reports progress and warnings on stderr; the program's output stays clean.
  api->SetVariable("debug_file", "/dev/null");
  // Init returns nonzero on failure; the half-built engine is then freed by its deleter.
  if (api->Init(tessdata.c_str(), model.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return {nullptr, delete_engine};
  api->SetPageSegMode(tesseract::PSM_AUTO);
  return api;
}

EnginePool::EnginePool(std::filesystem::path tessdata) : tessdata_(std::move(tessdata)) {
  // Leptonica reports refused images on stderr; the caller gets the refusal as a value.
  setMsgSeverity(L_SEVERITY_NONE);
}

EnginePool::Engine EnginePool::take(const std::string& model) {
  {
    // The lock ends with this block, so a slow model load does not hold up other callers.
    std::lock_guard lock(mutex_);
    auto it = idle_.find(model);
    if (it != idle_.end() && !it->second.empty()) {
      Engine engine = std::move(it->second.back());
      it->second.pop_back();
      return engine;
    }
  }
  return load_engine(tessdata_, model);
}

void EnginePool::give_back(const std::string& model, Engine engine) {
  if (!engine) return;
  // Clear drops the last image and its results but keeps the loaded model.
  engine->Clear();
  std::lock_guard lock(mutex_);
  auto& idle = idle_[model];
  // With four already idle, the engine is freed when the parameter goes away.
  if (idle.size() < kMaxIdleEnginesPerModel) idle.push_back(std::move(engine));
}

EnginePool& shared_engine_pool() {
  static EnginePool pool(tessdata_dir());
  return pool;
}

}  // namespace commands::ocr
