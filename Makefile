# Corvanel: `make` builds, `make test` builds and runs every test, `make run`
# starts the demo (`make run-gateway` the demo in gateway mode), `make install`
# and `make uninstall` (PREFIX, DESTDIR) install and remove it, `make deb`
# builds a Debian package. `make sanitize` runs the whole suite built with
# AddressSanitizer and UBSan; `make fuzz` runs every fuzz target for
# FUZZ_SECONDS (only FUZZ_TARGETS, when given; it needs clang: sudo apt-get
# install -y clang; without it the corpus is replayed instead). The Debian packages the build needs are
# checked first.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
PACKAGES = cmake g++ make pkg-config libncurses-dev libgtest-dev tmux python3-serial man-db ser2net socat
MISSING = $(shell for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done)

.PHONY: all deps configure test sanitize fuzz bench run run-gateway install uninstall deb clean format

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
ifneq ($(strip $(MISSING)),)
	@if [ "$$(id -u)" = 0 ]; then \
	  echo "Installing: $(MISSING)"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(MISSING); \
	else \
	  echo "Missing packages. Run: sudo apt-get install -y $(MISSING)"; exit 1; \
	fi
endif

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	@[ -f $(SANITIZE_BUILD)/CMakeCache.txt ] || cmake -S . -B $(SANITIZE_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	bash tools/sanitize.sh $(SANITIZE_BUILD) $(JOBS)

fuzz: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  [ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_FUZZ=ON || exit 1; \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers && \
	  bash tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS); \
	else \
	  echo "make fuzz: no clang++ (sudo apt-get install -y clang); replaying the corpus instead"; \
	  $(MAKE) all && cd $(BUILD) && ctest -R '^fuzz\.' --output-on-failure; \
	fi

# Three runs of every benchmark against its anchor (nano, cp, ...), as a table.
bench: all
	@python3 bench/run.py --build $(BUILD)

# The demo needs only the program and the simulator, not the tests.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target corvanel corvanel-netsim
	@bash tools/demo.sh $(BUILD)

run-gateway: configure
	cmake --build $(BUILD) -j $(JOBS) --target corvanel corvanel-netsim
	@bash tools/demo.sh --gateway $(BUILD)

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The same files as the install rules of CMakeLists.txt (the install test
# checks that nothing is left).
uninstall:
	@[ -n "$(PREFIX)" ] || { echo "PREFIX is empty"; exit 1; }
	rm -f "$(DESTDIR)$(PREFIX)/bin/corvanel" "$(DESTDIR)$(PREFIX)/bin/corvanel-netsim"
	rm -f "$(DESTDIR)$(PREFIX)/share/man/man1/corvanel.1.gz" \
	  "$(DESTDIR)$(PREFIX)/share/man/man1/corvanel-netsim.1.gz"
	rm -rf "$(DESTDIR)$(PREFIX)/share/corvanel" "$(DESTDIR)$(PREFIX)/share/doc/corvanel"

deb: all
	cd $(BUILD) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
