// The stand-in interface: everything goes through window.__VANTRELO__.invoke.
"use strict";

const shell = window.__VANTRELO__;

function text(id, value, cls) {
  const el = document.getElementById(id);
  el.textContent = value;
  el.className = cls || "";
}

function notFound(error, command) {
  return error === "Command " + command + " not found";
}

async function showConfig() {
  try {
    const config = await shell.invoke("get_config", {});
    text("product", "Vantrelo");
    text("version", "Version " + config.buildInfo.version + " · " + config.channel);
  } catch (error) {
    text("version", "Configuration unavailable: " + JSON.stringify(error), "error");
  }
}

async function listDatabases() {
  const list = document.getElementById("databases");
  try {
    const databases = await shell.invoke("local_db_list", {});
    list.replaceChildren();
    for (const db of databases) {
      const item = document.createElement("li");
      item.textContent = db.name;
      list.append(item);
    }
    if (databases.length === 0) list.innerHTML = '<li class="muted">No research databases yet.</li>';
  } catch (error) {
    const message = notFound(error, "local_db_list") ? "The local store is not available in this build."
                                                      : "Could not list databases: " + JSON.stringify(error);
    list.innerHTML = "";
    const item = document.createElement("li");
    item.className = "muted";
    item.textContent = message;
    list.append(item);
  }
}

shell.listen("deep-link://new-url", (urls) => {
  text("deep-link", urls.join(" "));
  console.log("deep-link " + urls.join(" "));
  shell.invoke("show_main_window", {}).catch(() => {});
});

(async () => {
  await Promise.all([showConfig(), listDatabases()]);
  await shell.invoke("show_main_window", {});
  console.log("ready");
})();
