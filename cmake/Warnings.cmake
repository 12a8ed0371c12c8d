# Project-wide compile flags: warnings everywhere, sanitizers in the dev preset.
add_compile_options(-Wall -Wextra -Wpedantic)
if(VANTRELO_WERROR)
  add_compile_options(-Werror)
endif()
if(VANTRELO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Sanitized executables hold millions of relative relocations when linked as
  # position-independent: the loader spent about 1.4 s of every 2.2 s start of
  # vantrelo-invoke on them, and every test case is its own process.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  # g++ 12 reports false "maybe uninitialized" warnings inside std::variant and
  # std::optional once the sanitizers instrument them.
  add_compile_options(-Wno-maybe-uninitialized)
endif()
