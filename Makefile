# Velmora: `make run` starts the launcher, `make test` runs every test.
# Both install what they need first (scripts/setup.sh is idempotent).
BUILD ?= build
JOBS ?= $(shell nproc)
VELMORA := $(BUILD)/velmora
PORT ?= 8765

.PHONY: setup build run serve test lint format test-host test-functional test-unit test-e2e bench audio-preview

setup:
	@scripts/setup.sh

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -G "Unix Makefiles"

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: setup build
	@$(VELMORA) || { echo "Sin ventanas nativas aquí: prueba el modo navegador con 'make serve'." >&2; exit 1; }

serve: setup build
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

test: setup build
	$(MAKE) --no-print-directory lint
	$(MAKE) --no-print-directory test-host
	$(MAKE) --no-print-directory test-functional
	$(MAKE) --no-print-directory test-unit
	$(MAKE) --no-print-directory test-e2e

bench: setup build
	scripts/bench.sh

# Every effect cue as a WAV in build/artifacts/audio/, with its peak and RMS.
audio-preview: setup build
	VELMORA_BIN=$(abspath $(VELMORA)) node scripts/audio-preview.js
