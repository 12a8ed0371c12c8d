# Project-wide compile flags: warnings everywhere, sanitizers in the dev preset.
add_compile_options(-Wall -Wextra -Wpedantic)
if(VANTRELO_WERROR)
  add_compile_options(-Werror)
endif()
if(VANTRELO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # g++ 12 reports false "maybe uninitialized" warnings inside std::variant and
  # std::optional once the sanitizers instrument them.
  add_compile_options(-Wno-maybe-uninitialized)
endif()
