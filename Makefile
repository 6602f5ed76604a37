# The two entry points: `make run` and `make test`. Both set up a fresh
# Debian 12 machine first (idempotently), then build.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build bootstrap bench clean

bootstrap:
	./scripts/bootstrap.sh

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tickwell

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	./scripts/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) dist
