# The commands a developer uses. `make run` and `make test` install whatever is missing first.
BUILD       ?= build
GENERATOR   ?= Ninja
FUZZ_SECONDS ?= 30
CMAKE       := cmake
CONFIGURE    = $(CMAKE) -S . -G $(GENERATOR) -Wno-dev

.PHONY: all bootstrap configure build run install deb deb-check screenshots test bench sanitize fuzz format clean

all: build

bootstrap:
	@./scripts/bootstrap.sh

configure: bootstrap
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@$(CMAKE) --build $(BUILD)

# The window on the built-in demo link. Without a display, the same capture in the terminal.
run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	    $(BUILD)/src/app/korvane --demo; \
	else \
	    echo "No display: capturing the demo link in the terminal for 8 seconds instead."; \
	    $(BUILD)/src/tools/kovtool capture --demo --live --duration 8 -o $(BUILD)/demo.kov; \
	fi

# PREFIX (default /usr/local) and DESTDIR as usual: make install PREFIX=/usr DESTDIR=/tmp/root
install: build
	@DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# A Debian package under $(BUILD)/packages: korvane_VERSION_ARCH.deb.
deb: build
	@cd $(BUILD) && cpack -G DEB -B packages >/dev/null && ls "$$PWD"/packages/*.deb

# The package installed and used on a fresh minimal Debian 12 (debootstrap; needs root or sudo and
# Debian's mirror the first time).
deb-check: deb
	@./scripts/deb-fresh-check.sh $$(ls -t $(BUILD)/packages/*.deb | head -1) $(BUILD)/fresh-debian

# The README's pictures of the window (docs/screenshots), painted offscreen from the demo link.
screenshots: build
	@QT_QPA_PLATFORM=offscreen $(BUILD)/src/app/korvane-screenshots docs/screenshots

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

# AddressSanitizer with UndefinedBehaviorSanitizer over every test, then ThreadSanitizer over the
# tests that run threads.
sanitize: bootstrap
	@$(CONFIGURE) -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=address >/dev/null
	@$(CMAKE) --build $(BUILD)-asan
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --test-dir $(BUILD)-asan --output-on-failure -j2
	@$(CONFIGURE) -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=thread >/dev/null
	@$(CMAKE) --build $(BUILD)-tsan
	@ctest --test-dir $(BUILD)-tsan --output-on-failure -j2 -L threads

bench: bootstrap
	@$(CONFIGURE) -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF >/dev/null
	@$(CMAKE) --build $(BUILD)-bench
	@for b in $(BUILD)-bench/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# A short run of the capture file reader under libFuzzer (clang), seeded with the sample capture.
# Inputs up to a megabyte, so that a record long enough to show any cost that grows faster than
# its length fits; 1 GiB of memory at most.
fuzz: bootstrap
	@CXX=clang++ $(CONFIGURE) -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF >/dev/null
	@$(CMAKE) --build $(BUILD)-fuzz --target fuzz_capture_file_reader sample-capture
	@mkdir -p $(BUILD)-fuzz/corpus
	@cp $(BUILD)-fuzz/samples/sample.kov $(BUILD)-fuzz/corpus/
	@$(BUILD)-fuzz/tests/fuzz/fuzz_capture_file_reader -max_total_time=$(FUZZ_SECONDS) \
	    -max_len=1048576 -rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=10 \
	    -print_final_stats=1 $(BUILD)-fuzz/corpus

format:
	@find src tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-bench $(BUILD)-fuzz
