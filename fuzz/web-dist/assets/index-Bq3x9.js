console.log("velto");
