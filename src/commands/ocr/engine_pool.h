// Tesseract engines kept ready per model. Loading a model costs far more than
// recognising one strip of a page, and the interface sends a page as many strips, so
// an engine goes back to the pool after each image instead of being thrown away.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace commands::ocr {

// Idle engines kept per model; more may run at once, the extra ones are freed after.
inline constexpr std::size_t kMaxIdleEnginesPerModel = 4;

class EnginePool {
 public:
  using Engine = std::unique_ptr<tesseract::TessBaseAPI, void (*)(tesseract::TessBaseAPI*)>;

  explicit EnginePool(std::filesystem::path tessdata);
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  // An engine for `model` (an idle one, or a newly loaded one); null when the model
  // cannot be loaded.
  Engine take(const std::string& model);
  void give_back(const std::string& model, Engine engine);

  const std::filesystem::path& tessdata() const { return tessdata_; }

 private:
  std::filesystem::path tessdata_;
  std::mutex mutex_;
  std::map<std::string, std::vector<Engine>> idle_;
};

// A freshly loaded engine, outside any pool; null when the model cannot be loaded.
EnginePool::Engine load_engine(const std::filesystem::path& tessdata, const std::string& model);

// The process's pool over tessdata_dir().
EnginePool& shared_engine_pool();

}  // namespace commands::ocr
