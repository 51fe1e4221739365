# Corvanel: `make` builds, `make test` builds and runs every test, `make run`
# starts the demo. The Debian packages the build needs are checked first.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = cmake g++ make pkg-config libncurses-dev libgtest-dev tmux python3-serial
MISSING = $(shell for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done)

.PHONY: all deps configure test bench run clean format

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

# Three runs of every benchmark against its anchor (nano, cp, ...), as a table.
bench: all
	@python3 bench/run.py --build $(BUILD)

run: all
	@bash tools/demo.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
