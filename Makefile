# Corvanel: `make` builds, `make test` builds and runs every test, `make run`
# builds the program and the simulator and starts the demo. The Debian packages the build needs are checked first.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = cmake g++ make pkg-config libncurses-dev libgtest-dev tmux python3-serial
MISSING = $(shell for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done)

.PHONY: all deps configure test run clean format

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

# The demo needs only the program and the simulator, not the tests.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target corvanel corvanel-netsim
	@bash tools/demo.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
