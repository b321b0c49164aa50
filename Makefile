# Velmora: `make run` starts the launcher, `make test` runs every test,
# `make package` builds the Debian package. Each installs what it needs first
# (scripts/setup.sh is idempotent): running needs only the build tools and
# libraries, the tests bring their own tools.
BUILD ?= build
JOBS ?= $(shell nproc)
VELMORA := $(BUILD)/velmora
PORT ?= 8765
PACKAGE_BUILD ?= build-package

.PHONY: setup setup-test build run serve test lint format test-host test-functional test-unit test-e2e bench audio-preview package

setup:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -G "Unix Makefiles"

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: setup $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target velmora
	@$(VELMORA) || { echo "Sin ventanas nativas aquí: prueba el modo navegador con 'make serve'." >&2; exit 1; }

serve: setup $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target velmora
	$(VELMORA) --serve --port $(PORT)

lint:
	npx eslint .
	scripts/check-format.sh

format:
	git ls-files 'host/*.cpp' 'host/*.h' | xargs clang-format -i

test-host:
	cd $(BUILD) && ctest -L unit --output-on-failure

test-functional:
	scripts/xvfb-run.sh sh -c 'cd $(BUILD) && ctest -L functional --output-on-failure --no-tests=ignore'

test-unit:
	node --test tests/unit

test-e2e:
	VELMORA_BIN=$(abspath $(VELMORA)) npx playwright test

# configured again so that a build folder made before GoogleTest came builds the host's tests
test: setup-test
	cmake -S . -B $(BUILD) -G "Unix Makefiles" >/dev/null
	$(MAKE) --no-print-directory build
	$(MAKE) --no-print-directory lint
	$(MAKE) --no-print-directory test-host
	$(MAKE) --no-print-directory test-functional
	$(MAKE) --no-print-directory test-unit
	$(MAKE) --no-print-directory test-e2e

bench: setup-test build
	scripts/bench.sh

# Every effect cue as a WAV in build/artifacts/audio/, with its peak and RMS.
audio-preview: setup-test build
	VELMORA_BIN=$(abspath $(VELMORA)) node scripts/audio-preview.js

# The Debian package (Release, no tests, no test hook) in $(PACKAGE_BUILD)/;
# with VELMORA_SIGN_KEY also the signed update and its manifest entry.
package:
	@scripts/setup.sh package
	cmake -S . -B $(PACKAGE_BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	scripts/release.sh $(PACKAGE_BUILD)
